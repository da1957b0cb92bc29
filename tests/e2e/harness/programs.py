"""Where the built programs are, and the plain (non-interactive) runs of
rundomat-auswertung."""

import os
import subprocess
from pathlib import Path


def build_dir():
    value = os.environ.get("RUNDOMAT_BUILD_DIR")
    if not value:
        raise AssertionError("RUNDOMAT_BUILD_DIR is not set (CTest sets it)")
    return Path(value)


def program(name):
    """The built program: rundomat, rundomat2 or rundomat-auswertung."""
    folder = "auswertung" if name == "rundomat-auswertung" else "programs"
    path = build_dir() / folder / name
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{path} is not built")
    return path


def auswertung(*args, cwd=None, timeout=60):
    """rundomat-auswertung with the arguments; returns the finished process
    with its stdout and stderr as UTF-8 text, line ends as written."""
    done = subprocess.run([str(program("rundomat-auswertung")), *map(str, args)], cwd=cwd, capture_output=True,
                          timeout=timeout, env={**os.environ, "LC_ALL": "C.UTF-8"})
    done.stdout = done.stdout.decode("utf-8")
    done.stderr = done.stderr.decode("utf-8")
    return done

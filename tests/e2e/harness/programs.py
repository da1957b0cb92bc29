"""Where the built programs are, the plain (non-interactive) runs of
rundomat-auswertung, and the wait for a state that no output announces."""

import os
import subprocess
import time
from pathlib import Path


def build_dir():
    value = os.environ.get("RUNDOMAT_BUILD_DIR")
    if not value:
        raise AssertionError("RUNDOMAT_BUILD_DIR is not set (CTest sets it)")
    return Path(value)


def program(name):
    """The built program: rundomat, rundomat2, rundomat-auswertung or
    rundomat-sensor."""
    folder = {"rundomat-auswertung": "auswertung", "rundomat-sensor": "sensor"}.get(name, "programs")
    path = build_dir() / folder / name
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{path} is not built")
    return path


def probe():
    """The test probe of the platforms (target rundomat_probe)."""
    path = build_dir() / "tests" / "e2e" / "probe" / "rundomat_probe"
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{path} is not built (target rundomat_probe)")
    return path


def wait_until(condition, what, timeout=10.0, step=0.05, meanwhile=None):
    """Until `condition()` holds; returns its value. `meanwhile` runs between
    two looks instead of a pause of `step` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"{what} did not come within {timeout} s")
        if meanwhile:
            meanwhile()
        else:
            time.sleep(step)


def auswertung(*args, cwd=None, timeout=60):
    """rundomat-auswertung with the arguments; returns the finished process
    with its stdout and stderr as UTF-8 text, line ends as written."""
    done = subprocess.run([str(program("rundomat-auswertung")), *map(str, args)], cwd=cwd, capture_output=True,
                          timeout=timeout, env={**os.environ, "LC_ALL": "C.UTF-8"})
    done.stdout = done.stdout.decode("utf-8")
    done.stderr = done.stderr.decode("utf-8")
    return done


def start_environment(extra=""):
    """This environment without a display and without our variables, plus the
    words VAR=value of `extra`."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("RUNDOMAT_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(word.split("=", 1) for word in extra.split())
    return env


def start_fails(path, extra, cwd):
    """The program started in `cwd` with `extra` (see start_environment) and
    stdin not a terminal must end at once with status 1, nothing on stdout and
    "NAME: MESSAGE" as all of stderr; returns MESSAGE."""
    done = subprocess.run([str(path)], cwd=cwd, env=start_environment(extra), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=10)
    what = f"{Path(path).name} with {extra or 'nothing set'}"
    said = done.stderr.decode("utf-8", "replace").rstrip("\n")
    assert done.returncode == 1, f"{what}: exit status {done.returncode}, expected 1 (stderr: {said})"
    assert not done.stdout, f"{what} wrote to stdout: {done.stdout!r}"
    prefix = Path(path).name + ": "
    assert said.startswith(prefix) and "\n" not in said, f"{what}: stderr reads {said!r}"
    return said[len(prefix):]


class SentKeys:
    """The keys a test sent to a program, each with the seconds since the
    program started: kept beside the screen of a failed test."""

    def __init__(self):
        self.started = time.monotonic()
        self.sent = []

    def add(self, keys):
        self.sent.append((time.monotonic() - self.started, keys))

    def text(self):
        return "".join(f"{seconds:9.3f} s  {keys!r}\n" for seconds, keys in self.sent)

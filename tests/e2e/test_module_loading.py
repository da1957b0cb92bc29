"""The programs load the window as a module (rundomat-window.so) only when
they open a window, so a run in the terminal on a machine without sound maps
neither SDL nor X11 nor the module, whether the terminal was forced, no
display was named, or the display was named but the module is missing. (The
module found beside the program, in ../lib/rundomat and through a link is
checked by the start failures that only a loaded module can report.)"""
import os
import re
import shutil
import subprocess

import pytest

from harness.namespaces import with_mounts
from harness.programs import build_dir, program
from harness.terminal import terminal_environment

MAPPED = re.compile(r"[^/]*(SDL|X11|xcb|rundomat-window)[^/ ]*$")


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("install")
    done = subprocess.run(["cmake", "--install", str(build_dir()), "--prefix", str(prefix)],
                          capture_output=True, text=True)
    assert done.returncode == 0, f"cmake --install failed: {done.stdout}{done.stderr}"
    return prefix


def test_the_install_holds_the_programs_and_the_module(prefix):
    # Manual pages, desktop entry and icons under share/ are the package test's.
    installed = sorted(str(p.relative_to(prefix)) for folder in ("bin", "lib")
                       for p in (prefix / folder).rglob("*") if p.is_file())
    assert installed == ["bin/rundomat", "bin/rundomat-auswertung", "bin/rundomat-sensor", "bin/rundomat2",
                         "lib/rundomat/rundomat-window.so"]


# case | program | environment
RUNS = [
    ("forced terminal", "build", {"RUNDOMAT_DISPLAY": "terminal"}),
    ("no display", "installed", {}),
    ("a display but no module", "alone", {"DISPLAY": ":987"}),
]


@pytest.mark.parametrize("case, where, extra", RUNS, ids=[r[0] for r in RUNS])
def test_a_terminal_run_without_sound_maps_no_window_code(terminal, tmp_path, prefix, case, where, extra):
    assert (build_dir() / "programs" / "rundomat-window.so").is_file(), "no rundomat-window.so beside the programs"
    if where == "build":
        path = program("rundomat2")
    elif where == "installed":
        path = prefix / "bin" / "rundomat"
    else:
        path = tmp_path / "alone" / "rundomat"
        path.parent.mkdir()
        shutil.copy(program("rundomat"), path)
    # A machine without sound: no server or driver named, no server socket,
    # and its sound devices (if any) hidden under an empty /dev/snd.
    (tmp_path / "runtime").mkdir()
    env = terminal_environment({"XDG_RUNTIME_DIR": str(tmp_path / "runtime"), **extra})
    for name in ("SDL_AUDIODRIVER", "PULSE_SERVER", "AUDIODEV"):
        env.pop(name, None)
    if "RUNDOMAT_DISPLAY" not in extra:
        env.pop("RUNDOMAT_DISPLAY")
    hide = "if [ -d /dev/snd ]; then mount -t tmpfs none /dev/snd; fi"
    stderr = tmp_path / "stderr"
    term = terminal(with_mounts(hide, [path]), tmp_path, env=env, stderr=stderr)
    term.wait_text("Wieviele Runden")
    pid = term.process.pid
    assert os.readlink(f"/proc/{pid}/exe") == os.path.realpath(path), f"{case}: the terminal runs another program"
    # The tone player has had its look for a device by the first question.
    with open(f"/proc/{pid}/maps") as maps:
        mapped = {m.group(0) for line in maps if (m := MAPPED.search(line.rstrip("\n")))}
    assert not mapped, f"{case}: the terminal run maps {sorted(mapped)}"
    assert not stderr.read_bytes(), f"{case}: stderr has {stderr.read_bytes()!r}"

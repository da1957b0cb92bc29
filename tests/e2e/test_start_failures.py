"""Faults before the first race, on the real programs: a font file missing,
no regular file (a device that gives bytes for ever, a FIFO that would wait,
a folder) or far too large, a forced window without a display or without its
module, a display that cannot be reached, and no terminal (stdin not a
terminal). Each ends at once with its one line on stderr and status 1, and
leaves the folder empty: no log is made."""
import os
import shutil
import subprocess

import pytest

from harness.programs import build_dir, program, start_fails

NO_TERMINAL = "the terminal display needs standard input and output on a terminal"
NO_DISPLAY = "no display for the window (DISPLAY and WAYLAND_DISPLAY reach none)"
NO_MODULE = "the window needs rundomat-window.so beside the program or in ../lib/rundomat"


@pytest.fixture(scope="module")
def places(tmp_path_factory):
    """The built programs, an installed tree, a link to an installed program,
    a program alone without its module, and the odd font files."""
    root = tmp_path_factory.mktemp("start")
    prefix = root / "prefix"
    done = subprocess.run(["cmake", "--install", str(build_dir()), "--prefix", str(prefix)],
                          capture_output=True, text=True)
    assert done.returncode == 0, f"cmake --install failed: {done.stdout}{done.stderr}"
    (root / "links").mkdir()
    (root / "links" / "rundomat2").symlink_to(prefix / "bin" / "rundomat2")
    (root / "alone").mkdir()
    shutil.copy(program("rundomat"), root / "alone" / "rundomat")
    os.mkfifo(root / "fifo")
    with open(root / "huge.hex", "wb") as huge:
        huge.truncate(41 << 20)
    return {"build": build_dir() / "programs", "installed": prefix / "bin", "link": root / "links",
            "alone": root / "alone", "root": root}


# where the program is | program | environment (no display named besides) | message after "program: "
CASES = [
    ("build", "rundomat", "RUNDOMAT_FONT=/nonexistent RUNDOMAT_DISPLAY=terminal",
     "font file /nonexistent cannot be read (Debian's package unifont installs it)"),
    ("build", "rundomat", "RUNDOMAT_FONT=/nonexistent DISPLAY=:987",
     "font file /nonexistent cannot be read (Debian's package unifont installs it)"),
    ("build", "rundomat", "RUNDOMAT_FONT=/dev/zero RUNDOMAT_DISPLAY=terminal", "font file /dev/zero is not a regular file"),
    ("build", "rundomat", "RUNDOMAT_FONT={root}/fifo RUNDOMAT_DISPLAY=terminal", "font file {root}/fifo is not a regular file"),
    ("build", "rundomat2", "RUNDOMAT_FONT={root} RUNDOMAT_DISPLAY=terminal", "font file {root} is not a regular file"),
    ("build", "rundomat", "RUNDOMAT_FONT={root}/huge.hex RUNDOMAT_DISPLAY=terminal",
     "font file {root}/huge.hex is larger than 40 MiB"),
    ("build", "rundomat", "RUNDOMAT_DISPLAY=window", NO_DISPLAY),
    ("build", "rundomat2", "RUNDOMAT_DISPLAY=window", NO_DISPLAY),
    # Only a loaded module can tell that the display is out of reach.
    ("build", "rundomat", "DISPLAY=:987 RUNDOMAT_DISPLAY=window", NO_DISPLAY),
    ("installed", "rundomat", "DISPLAY=:987 RUNDOMAT_DISPLAY=window", NO_DISPLAY),
    ("link", "rundomat2", "DISPLAY=:987 RUNDOMAT_DISPLAY=window", NO_DISPLAY),
    ("alone", "rundomat", "DISPLAY=:987 RUNDOMAT_DISPLAY=window", NO_MODULE),
    ("alone", "rundomat", "DISPLAY=:987", f"{NO_MODULE}; {NO_TERMINAL}"),
    ("build", "rundomat", "DISPLAY=:987", f"{NO_DISPLAY}; {NO_TERMINAL}"),
    ("build", "rundomat", "", NO_TERMINAL),
    ("build", "rundomat", "RUNDOMAT_DISPLAY=terminal", NO_TERMINAL),
    ("build", "rundomat2", "RUNDOMAT_DISPLAY=terminal", NO_TERMINAL),
]


@pytest.mark.parametrize("where, name, extra, message", CASES)
def test_a_start_fault_ends_with_its_line_and_leaves_no_file(places, tmp_path, where, name, extra, message):
    root = places["root"]
    said = start_fails(places[where] / name, extra.format(root=root), tmp_path)
    assert said == message.format(root=root)
    assert not list(tmp_path.iterdir()), f"{name} with {extra} left files"

"""The X server lost under the real rundomat in its window, four times in
each phase (the setup dialogue, stop mode, the countdown, the race, the
farewell): every run ends within 2 s with status 1 and the one line
"Verbindung zum Bildschirm verloren", and the logs are byte for byte what
they were before, the lock gone with the program. Lost while an error report
waits for its key, the report's line comes first. An X server that takes the
connection but never answers makes the start give up with one line."""

import fcntl
import subprocess
import time

import pytest

from harness import window_race as race
from harness.lap_logs import table
from harness.programs import program as built
from harness.window import require, wait_lines, wait_until

EARLIER = table("Alt", "01-02-2025", "10:00:00", [12.34], summary=False)
LOST = "Verbindung zum Bildschirm verloren\n"
END_LIMIT = 2.0  # from the kill of the X server to the program's end


def has_summary(path):
    return path.exists() and b"\xc0" in path.read_bytes()


def bring_to(phase, session, program, folder):
    """The run brought to `phase`, waited for the last line it writes there."""
    f1, f2 = folder / "f1.rnd", folder / "f2.rnd"
    if phase == "dialogue":
        program.keys("1", "2")
        return
    race.dialogue(program, 0, "Anna", "Bert")
    wait_lines(f2, 4)
    if phase == "countdown":
        race.countdown(session, program, pauses=1)  # three lights, the red lamp
    elif phase == "race":
        race.countdown(session, program)
        race.laps(program, f1, EARLIER.count(b"\n") + 4, "g")
        race.laps(program, f2, 4, "G")
    elif phase == "farewell":
        program.keys("b")
        wait_until(lambda: has_summary(f2), "the logs closed")


def lose_display(session, program):
    """Kills the X server; returns the seconds to the program's end and its status."""
    killed = time.monotonic()
    session.xvfb.kill()
    wait_until(program.ended, f"the end within {END_LIMIT} s of the X server's kill", END_LIMIT, 0.01)
    took = time.monotonic() - killed
    return took, program.wait_exit()


@pytest.mark.parametrize("run", range(4))
@pytest.mark.parametrize("phase", ["dialogue", "stop", "countdown", "race", "farewell"])
def test_lost_display_ends_with_status_1_one_line_and_unchanged_logs(window_session, phase, run):
    require("Xvfb", "xdotool", "xset", "import", "convert")
    folder = window_session.folder / "run"
    folder.mkdir()
    (folder / "f1.rnd").write_bytes(EARLIER)
    program = window_session.launch([built("rundomat")], cwd=folder)
    program.window()
    bring_to(phase, window_session, program, folder)
    before = {log.name: log.read_bytes() for log in folder.glob("f?.rnd")}

    took, status = lose_display(window_session, program)
    print(f"{phase}: ended {took:.2f} s after the kill")
    assert status == 1
    assert program.stderr == LOST
    assert {log.name: log.read_bytes() for log in folder.glob("f?.rnd")} == before, "the logs changed"
    with open(folder / "f1.rnd", "rb") as log:
        fcntl.flock(log, fcntl.LOCK_EX | fcntl.LOCK_NB)  # raises while the lock stays


def report_prompt_shown(program):
    """The report's "press a key" line, text row 12 (16 pixels a row) under the
    dialogue's three rows, has ink: the report waits for its key."""
    plane = race.Plane(program, program.session.folder / "report.png")
    return any(plane.rgb(x, y) != (0, 0, 0) for y in range(176, 192) for x in range(0, 320, 2))


def test_lost_display_in_the_reports_wait_gives_the_report_then_the_loss(window_session):
    require("Xvfb", "xdotool", "import", "convert")
    folder = window_session.folder
    f1 = folder / "f1.rnd"
    f1.write_bytes(EARLIER)
    f1.chmod(0o444)  # read-only: opening the log fails, for root too
    program = window_session.launch([built("rundomat")], cwd=folder)
    race.dialogue(program, 0, "Anna", "Bert")
    wait_until(lambda: report_prompt_shown(program), "the report's wait for a key")
    _, status = lose_display(window_session, program)
    assert status == 1
    assert program.stderr == "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050\n" + LOST


def test_x_server_that_never_answers_makes_the_start_give_up(window_session):
    window_session.xvfb.stop()
    started = time.monotonic()
    try:
        done = subprocess.run([str(built("rundomat"))], cwd=window_session.folder, env=window_session.env(),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
    finally:
        window_session.xvfb.resume()
    print(f"a stopped X server: gave up after {time.monotonic() - started:.1f} s")
    assert (done.returncode, done.stderr) == (1, f"rundomat: the display {window_session.xvfb.display} does not answer\n")

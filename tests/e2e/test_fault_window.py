"""The window closed by the user in the middle of a race of the real
rundomat: the close request ends the program as an interruption does, with
status 1 and nothing on stderr, and the logs are byte for byte what they
were before: an earlier table, this race's header and every counted lap
row. No summary is written."""

from harness import window_race as race
from harness.lap_logs import table
from harness.programs import program as built
from harness.window import require, send_close_request, wait_lines, wait_until

EARLIER = table("Alt", "01-02-2025", "10:00:00", [12.34], summary=False)


def test_close_request_mid_race_ends_with_status_1_and_keeps_the_logs(window_session):
    require("Xvfb", "xdotool", "xset", "import", "convert")
    folder = window_session.folder
    f1, f2 = folder / "f1.rnd", folder / "f2.rnd"
    f1.write_bytes(EARLIER)
    earlier_lines = EARLIER.count(b"\n")
    program = window_session.launch([built("rundomat")], cwd=folder)
    race.dialogue(program, 0, "Anna", "Bert")
    wait_lines(f2, 4)
    race.countdown(window_session, program)
    race.laps(program, f1, earlier_lines + 4, "g")
    race.laps(program, f2, 4, "G")
    race.laps(program, f1, earlier_lines + 5, "g")
    before = f1.read_bytes(), f2.read_bytes()

    send_close_request(window_session.xvfb.display, program.window())
    wait_until(program.ended, "the program's end after its window was closed")
    assert program.wait_exit() == 1, "closing the window's status"
    assert program.stderr == ""
    assert (f1.read_bytes(), f2.read_bytes()) == before, "closing the window changed the logs"
    assert f1.read_bytes().startswith(EARLIER), "the earlier table is gone"
    # f1.rnd holds the earlier table's row too.
    assert (race.count_lap_rows(f1), race.count_lap_rows(f2)) == (3, 1)

"""A whole run of the real rundomat in its window: the dialogue, a race to
the target of 2, the finish, "j", a second race, "j" again, "b" in stop
mode, the farewell ended by a key; exit status 0 and the lap logs' tables,
rows and names."""

from harness import window_race as race
from harness.lap_logs import TITLE_END, TITLE_START, tables
from harness.programs import program as built
from harness.window import require, wait_lines


def test_two_races_and_the_farewell_leave_three_tables_in_each_log(window_session):
    require("Xvfb", "xdotool", "xset", "import", "convert")
    folder = window_session.folder
    f1, f2 = folder / "f1.rnd", folder / "f2.rnd"
    program = window_session.launch([built("rundomat")], cwd=folder)
    race.dialogue(program, 2, "Anna", "Bert")
    wait_lines(f1, 4)

    race.countdown(window_session, program)
    race.laps(program, f1, 4, "g", "g")
    program.keys("j", "Return")
    wait_lines(f1, 14)

    race.countdown(window_session, program)
    race.laps(program, f2, 12, "G", "G")
    program.keys("j", "Return")
    wait_lines(f1, 22)
    program.keys("b")
    wait_lines(f1, 26)
    program.press_until_end("space")
    assert program.wait_exit() == 0, program.stderr

    # Laps of participant 1 in the first race, of participant 2 in the
    # second, none in the third, left with "b".
    assert (tables(f1), tables(f2)) == (["t:2", "t:0", "t:0"], ["t:0", "t:2", "t:0"])
    # The names as typed, capitals through the Shift key.
    for log, name in ((f1, "Anna"), (f2, "Bert")):
        assert (TITLE_START + name + TITLE_END + "\r\n") in log.read_bytes().decode("cp437"), f"{log.name}'s title"

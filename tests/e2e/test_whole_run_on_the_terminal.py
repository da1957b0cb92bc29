"""A whole run of the real rundomat on the terminal: the dialogue, a race to
the target of 2, the finish, "j", a second race, "j" again, "b" in stop
mode, the farewell. Status 0, the lap logs' tables and rows, and the V of
the farewell readable on the terminal after the end."""
from harness import race
from harness.lap_logs import tables
from harness.programs import program


def expected_v():
    """The V as the farewell leaves it on the 80x25 text screen."""
    rows = []
    for i in range(1, 26):
        line = [" "] * 80
        if i <= 23:
            line[i - 1:i + 18] = "programmed by Zedro"
            line[61 - i:80 - i] = "programmed by Zedro"
        if i == 10:
            line[39:43] = "IRBO"
        rows.append("".join(line).rstrip())
    return rows


def finish(term, name):
    """The winner's row of the finish picture, the name in its ten columns."""
    term.wait_text("hat gewonnen!!!")
    assert term.row(23).rstrip() == f"   █                  {name:10} hat gewonnen!!!"


def test_two_races_and_the_farewell_leave_their_tables_and_the_v(terminal, tmp_path):
    term = terminal([program("rundomat")], tmp_path)
    term.wait_text("Wieviele Runden")
    term.type("2\r")
    term.wait_text("ersten Teilnehmers")
    term.type("Anna\r")
    term.wait_text("zweiten Teilnehmers")
    term.type("Jürgen\r")
    term.wait_text("im Stoppmodus")
    f1 = tmp_path / "f1.rnd"

    def lines():
        return f1.read_bytes().count(b"\n")

    race.start_race(term)
    race.lap(term, "g", race.LOCKOUT)
    race.wait_lockout(term, race.LOCKOUT)
    term.type("g")  # the target: the finish instead of the board
    finish(term, "Anna")
    term.type("j\r")
    term.wait_state(lambda: lines() >= 14, "the first race's table in f1.rnd")

    race.start_race(term)
    race.lap(term, "G", race.LOCKOUT)
    race.wait_lockout(term, race.LOCKOUT)
    term.type("G")
    finish(term, "Jürgen")
    term.type("j\r")
    term.wait_state(lambda: lines() >= 22, "the second race's table in f1.rnd")
    term.wait_text("im Stoppmodus")
    term.type("b")
    term.wait_text(race.FAREWELL_WORD)
    assert term.wait_exit(15) == 0
    assert [row.rstrip() for row in term.rows()[:25]] == expected_v()
    # Laps of participant 1 in the first race, of participant 2 in the second,
    # none in the third, left with "b".
    assert tables(f1) == ["t:2", "t:0", "t:0"]
    f2 = tmp_path / "f2.rnd"
    assert tables(f2) == ["t:0", "t:2", "t:0"]
    assert "┌─Rundomatika⌐─Jürgen─────────┐\r\n".encode("cp437") in f2.read_bytes()

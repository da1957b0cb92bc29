"""A whole run of the real rundomat without an audio device: SDL_AUDIODRIVER
none (no driver at all) and dummy (a driver that plays nowhere). The
countdown's tones are silent and the run goes on without a word on stderr.
In the first run the terminal shrinks below 80x30 during the race: a message
stands in place of the board, lap keys still count, and the board comes back
with them after the resize."""
import pytest

from harness import race
from harness.lap_logs import last_table_state
from harness.programs import program
from harness.terminal import terminal_environment

TOO_SMALL = "The terminal is 70x20, too small: rundomat needs 80x30."


def rows_in(path):
    return path.read_bytes().count(b"\n") if path.exists() else 0


def laps_row(term):
    """Row 11 up to column 60; the lamp outlines stand to its right."""
    return term.row(race.LAPS_ROW)[:60].rstrip()


def wait_laps(term, laps):
    """Until row 11 shows participant 1's laps, and only them."""
    expected = f"  gefahrene Runden   :          {laps}"
    term.wait_for(lambda: laps_row(term) == expected, f"row 11 reading {expected!r}")


@pytest.mark.parametrize("driver, resize", [("none", True), ("dummy", False)])
def test_a_race_without_sound_runs_to_the_farewell(terminal, tmp_path, driver, resize):
    (tmp_path / "logs").mkdir()
    f1, f2 = tmp_path / "logs" / "f1.rnd", tmp_path / "logs" / "f2.rnd"
    stderr = tmp_path / "stderr"
    term = terminal([program("rundomat")], tmp_path / "logs",
                    env=terminal_environment({"SDL_AUDIODRIVER": driver}), stderr=stderr)
    term.wait_text("Wieviele Runden")
    term.type("3\rAnna\rBert\r")
    term.wait_text("im Stoppmodus")
    race.start_race(term)
    race.lap(term, "g", race.LOCKOUT)
    term.wait_state(lambda: rows_in(f1) >= 5, "the first lap row in f1.rnd")
    wait_laps(term, 1)
    if resize:
        # The clock is not shown while the terminal is too small: the lockout
        # is waited out before.
        race.wait_lockout(term, race.LOCKOUT)
        term.resize(20, 70)
        term.wait_text("too small")
        assert term.row(1).rstrip() == TOO_SMALL
        assert not term.shows("Runden"), "the board stays on a terminal of 70x20"
        term.type("g")
        term.wait_state(lambda: rows_in(f1) >= 6, "the second lap row in f1.rnd")
        term.settle()
        assert not term.shows("Runden"), "a lap drew the board on a terminal of 70x20"
        term.resize(30, 80)
        term.wait_text("gefahrene Runden")
        term.last_lap_clock = race.race_clock(term) or 0.0
    else:
        race.lap(term, "g", race.LOCKOUT)
        term.wait_state(lambda: rows_in(f1) >= 6, "the second lap row in f1.rnd")
    wait_laps(term, 2)
    race.wait_lockout(term, race.LOCKOUT)
    term.type("g")
    term.wait_text("Anna       hat gewonnen!!!")
    race.leave(term)
    assert term.wait_exit() == 0
    assert not stderr.read_bytes(), stderr.read_bytes()
    assert (last_table_state(f1.read_bytes()), last_table_state(f2.read_bytes())) == ((3, True), (0, True))

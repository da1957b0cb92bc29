"""Ends from outside in the middle of a race, on the real rundomat: SIGTERM,
SIGHUP and every other signal whose default ends a process end it as an
interruption does, with status 128 + the signal; SIGKILL ends it at once; a
crash signal sent from outside gives the terminal back and then ends the
process by the signal. In every case the logs after the end are byte for
byte what they were before the signal (an earlier run's table, this race's
header and every counted lap row, no summary), and the terminal's modes read
as before the program. SIGPIPE and SIGXFSZ are ignored: the race goes on and
counts its laps."""
import os
import signal

import pytest

from harness import race
from harness.lap_logs import last_table_state
from harness.programs import program

EARLIER = "┌─Rundomatika⌐─Alt─────────┐\r\n│  1        12.340       12.340│\r\n└──┘\r\n".encode("cp437")


def lines_in(path):
    return path.read_bytes().count(b"\n") if path.exists() else 0


def race_until_signal(terminal, folder, signal_number):
    """Three laps of participant 1 and two of participant 2, then the signal;
    returns the terminal and the logs as they were before it."""
    (folder / "f1.rnd").write_bytes(EARLIER)
    term = terminal([program("rundomat")], folder, stderr=folder.parent / "stderr")
    race.answer_dialogue(term, ("Anna", "Bert"))
    term.wait_text("im Stoppmodus")
    race.start_race(term)
    for key in "gGgGg":
        race.lap(term, key, race.LOCKOUT)
    term.wait_state(lambda: lines_in(folder / "f1.rnd") >= 3 + 4 + 3 and lines_in(folder / "f2.rnd") >= 4 + 2,
                    "the lap rows in the logs")
    before = ((folder / "f1.rnd").read_bytes(), (folder / "f2.rnd").read_bytes())
    os.kill(term.process.pid, signal_number)
    return term, before


ENDING = [signal.SIGTERM, signal.SIGHUP, signal.SIGKILL, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
          signal.SIGALRM, signal.SIGRTMIN,
          # crash signals sent from outside
          signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGILL, signal.SIGFPE]


@pytest.mark.parametrize("signal_number", ENDING, ids=[signal.Signals(s).name if s != signal.SIGRTMIN else "SIGRTMIN"
                                                       for s in ENDING])
def test_a_signal_ends_the_race_with_the_logs_and_the_terminal_as_before(terminal, tmp_path, signal_number):
    folder = tmp_path / "logs"
    folder.mkdir()
    term, (f1, f2) = race_until_signal(terminal, folder, signal_number)
    assert term.wait_exit(2) == 128 + signal_number
    assert not (tmp_path / "stderr").read_bytes()
    assert (folder / "f1.rnd").read_bytes() == f1 and f1.startswith(EARLIER)
    assert (folder / "f2.rnd").read_bytes() == f2
    assert (last_table_state(f1)[0], last_table_state(f2)[0]) == (3, 2)
    if signal_number != signal.SIGKILL:
        assert term.modes() == term.modes_before, "the terminal's modes changed"


@pytest.mark.parametrize("signal_number", [signal.SIGPIPE, signal.SIGXFSZ], ids=["SIGPIPE", "SIGXFSZ"])
def test_an_ignored_signal_lets_the_race_go_on(terminal, tmp_path, signal_number):
    folder = tmp_path / "logs"
    folder.mkdir()
    term, _ = race_until_signal(terminal, folder, signal_number)
    race.lap(term, "g", race.LOCKOUT)
    term.wait_state(lambda: lines_in(folder / "f1.rnd") >= 3 + 4 + 4, "the fourth lap row in f1.rnd")
    assert last_table_state((folder / "f1.rnd").read_bytes())[0] == 4
    os.kill(term.process.pid, signal.SIGTERM)
    assert term.wait_exit(5) == 143
    assert term.modes() == term.modes_before, "the terminal's modes changed"

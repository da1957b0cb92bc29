"""The real rundomat under tight process limits (prlimit): a stack of 256 KiB
runs a whole session; too few open files and too little address space end
the start with one clear line and status 1. Every run leaves the terminal's
modes as it found them."""
import pytest

from harness import race
from harness.namespaces import tool
from harness.programs import program

PROMPT = "Beliebige Taste zum Fortsetzen drücken"


@pytest.fixture
def limited(terminal, tmp_path):
    """limited(limit) runs rundomat under prlimit's limit, stderr to a file."""
    def start(limit):
        (tmp_path / "logs").mkdir()
        term = terminal([tool("prlimit"), limit, program("rundomat")], tmp_path / "logs",
                        stderr=tmp_path / "stderr")
        term.stderr_path = tmp_path / "stderr"
        return term
    return start


def ends_with(term, status, line):
    assert term.wait_exit(5) == status, term.stderr_path.read_text()
    assert term.stderr_path.read_text() == (line + "\n" if line else "")
    assert term.modes() == term.modes_before, "the terminal's modes changed"


def test_a_stack_of_256_kib_runs_a_whole_session(limited):
    term = limited("--stack=262144")
    race.answer_dialogue(term, ("Anna", "Bert"))
    term.wait_text("im Stoppmodus")
    term.type("b")
    term.wait_text(race.FAREWELL_WORD)
    term.type(race.PAUSE_KEY)
    ends_with(term, 0, "")


def test_five_open_files_end_the_start_with_the_limit_named(limited):
    # Standard input, output and error take three.
    ends_with(limited("--nofile=5"), 1,
              "rundomat: the terminal display needs more open files than the limit allows (ulimit -n)")


def test_too_little_address_space_ends_with_one_line_or_not_at_all(terminal, tmp_path):
    """From 7 MB up each run either ends with the line or starts the dialogue
    (ended with Ctrl+C and a key then); never the C++ runtime's own end, and
    at least one run meets the limit after the program loaded."""
    short = 0
    for megabytes in (7.0, 7.5, 8.0, 8.5, 9.0, 9.5, 10.0, 11.0, 12.0):
        folder = tmp_path / f"as{megabytes}"
        folder.mkdir()
        term = terminal([tool("prlimit"), f"--as={int(megabytes * 1e6)}", program("rundomat")], folder,
                        stderr=folder / "stderr")
        term.stderr_path = folder / "stderr"
        term.wait_for(lambda: term.ended() or term.shows("Wieviele Runden"), f"{megabytes} MB: an end or the dialogue",
                      poll=0.02)
        if term.ended():
            ends_with(term, 1, "rundomat: not enough memory")
            short += 1
        else:
            term.type("\x03")
            term.wait_text(PROMPT)
            term.type("x")
            ends_with(term, 130, "*Unterbrochen*")
        term.close()
    assert short > 0, "no address-space limit from 7 MB up met the program"

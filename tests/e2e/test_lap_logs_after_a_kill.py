"""The real rundomat killed during a race, with SIGTERM and with SIGKILL:
every lap row shown before the signal is in the logs, each line whole and
ended by CR LF, and nothing else. SIGTERM ends the program as an
interruption does (status 143, the channels written out, no summary);
SIGKILL leaves what was written at each line end."""
import os
import re
import signal

import pytest

from harness import race
from harness.lap_logs import TITLE_END, TITLE_START
from harness.programs import program


def check_log(path, name, rows):
    """The header of four lines, then exactly `rows` lap rows numbered 1 on,
    every line ended by CR LF."""
    data = path.read_bytes()
    assert data.endswith(b"\r\n"), f"{path.name} does not end with CR LF"
    lines = data.decode("cp437").split("\r\n")[:-1]
    assert not any("\n" in line or "\r" in line for line in lines), f"{path.name}: a line without CR LF: {data!r}"
    assert lines[0] == TITLE_START + name + TITLE_END, f"{path.name}: title {lines[0]}"
    assert len(lines) == 4 + rows, f"{path.name} holds other than the header and {rows} rows: {lines}"
    for n, line in enumerate(lines[4:], 1):
        assert re.fullmatch(rf"│  {n} {{5,}}[0-9]+\.[0-9]{{3}} {{3,}}[0-9]+\.[0-9]{{3}}│", line), \
            f"{path.name}: lap row {n} is broken: {line}"


def lines_in(path):
    return path.read_bytes().count(b"\r\n") if path.exists() else 0


@pytest.mark.parametrize("signal_number", [signal.SIGTERM, signal.SIGKILL], ids=["SIGTERM", "SIGKILL"])
def test_a_kill_during_the_race_keeps_every_lap_row_shown(terminal, tmp_path, signal_number):
    term = terminal([program("rundomat")], tmp_path)
    race.answer_dialogue(term, ("Anna", "Bert"))
    term.wait_text("im Stoppmodus")
    race.start_race(term)
    for key in "gGgGg":
        race.lap(term, key, race.LOCKOUT)
    f1, f2 = tmp_path / "f1.rnd", tmp_path / "f2.rnd"
    term.wait_state(lambda: lines_in(f1) >= 7 and lines_in(f2) >= 6, "the lap rows in f1.rnd and f2.rnd")
    os.kill(term.process.pid, signal_number)
    assert term.wait_exit(5) == 128 + signal_number
    check_log(f1, "Anna", 3)
    check_log(f2, "Bert", 2)

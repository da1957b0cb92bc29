"""What a failed test leaves in e2e-failures/, seen from outside: pytest runs
scenarios of this file's own that fail in a harness wait, and each run of
the real rundomat2 in its pty leaves its screen, its output and the keys sent
to it, in order and each with the seconds since its start, in the test's
folder; a program started more than once in a test leaves each run's files."""
import ast
import os
import re
import subprocess
import sys
import time
from pathlib import Path

from harness.programs import program
from harness.terminal import COLUMNS, ROWS, Screen, Stream

SCENARIOS = '''
from harness import race

PROGRAM = {program!r}


def never_shown(term):
    term.wait_text("a text no screen shows", timeout=0.3)


def test_one_run(terminal, tmp_path):
    term = terminal([PROGRAM], tmp_path)
    race.answer_dialogue(term, ("Anna", "Bert"), laps=3)
    race.start_race(term)
    race.wait_race_clock(term, 0.5)
    race.lap(term, "g")
    never_shown(term)


def test_two_runs(terminal, tmp_path):
    for names in (("Anna", "Bert"), ("Cem", "Dora")):
        folder = tmp_path / names[0]
        folder.mkdir()
        term = terminal([PROGRAM], folder)
        race.answer_dialogue(term, names)
    never_shown(term)
'''

KEY_LINE = re.compile(r" *(\d+\.\d{3}) s  ('.*')")


def sent_keys(path):
    """The keys file's lines as (seconds, keys)."""
    lines = path.read_text().split("\n")
    assert lines.pop() == "", f"{path.name} does not end with a line end"
    sent = []
    for line in lines:
        match = KEY_LINE.fullmatch(line)
        assert match, f"{path.name}: {line!r}"
        sent.append((float(match.group(1)), ast.literal_eval(match.group(2))))
    return sent


def check_run(folder, name, keys, within):
    """The run's keys in order, at times after its start that never go back
    (keys a millisecond apart may share one) and lie within the scenario's
    run; its screen is the end of its output. Returns the times."""
    sent = sent_keys(folder / f"{name}-keys.txt")
    assert [k for _, k in sent] == keys
    times = [seconds for seconds, _ in sent]
    assert 0 < times[0] and all(a <= b for a, b in zip(times, times[1:])) and times[-1] < within, times
    screen = Screen(COLUMNS, ROWS)
    Stream(screen).feed((folder / f"{name}-output.bin").read_bytes())
    assert (folder / f"{name}-screen.txt").read_text() == "\n".join(screen.display) + "\n"
    assert any("gefahrene Runden" in row for row in screen.display), "the board is not the screen kept"
    return times


def test_a_failed_run_leaves_its_screen_and_the_keys_sent_with_their_times(tmp_path):
    (tmp_path / "test_scenarios.py").write_text(SCENARIOS.format(program=str(program("rundomat2"))))
    build = tmp_path / "build"
    env = {**os.environ, "RUNDOMAT_BUILD_DIR": str(build), "PYTHONPATH": str(Path(__file__).parent),
           "PYTHONDONTWRITEBYTECODE": "1"}
    began = time.monotonic()
    # Without the short summary, whose lines pytest cuts to the terminal's
    # width except where CI is set, each failure tells its message once.
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-rN", "-p", "no:cacheprovider", "-p", "conftest",
                           "--rootdir", str(tmp_path), "test_scenarios.py"],
                          cwd=tmp_path, env=env, capture_output=True, text=True, timeout=120)
    within = time.monotonic() - began
    assert done.returncode == 1 and "2 failed" in done.stdout, done.stdout + done.stderr
    assert done.stdout.count("a text no screen shows' did not come within 0.3 s") == 2, done.stdout

    failures = build / "e2e-failures"
    one, two = failures / "test_scenarios.py__test_one_run", failures / "test_scenarios.py__test_two_runs"
    assert sorted(failures.iterdir()) == [one, two]
    files = ["keys.txt", "output.bin", "screen.txt"]
    assert sorted(p.name for p in one.iterdir()) == [f"rundomat2-{f}" for f in files]
    times = check_run(one, "rundomat2", ["3\r", "Anna\r", "Bert\r", "s", "x", "x", "x", "x", "g"], within)
    # The lap key waited for the race clock at 0.5 s, and the race starts
    # after the last pause key.
    assert times[-1] - times[-2] >= 0.5, times
    assert sorted(p.name for p in two.iterdir()) == [f"rundomat2.{n}-{f}" for n in (1, 2) for f in files]
    check_run(two, "rundomat2.1", ["0\r", "Anna\r", "Bert\r"], within)
    check_run(two, "rundomat2.2", ["0\r", "Cem\r", "Dora\r"], within)

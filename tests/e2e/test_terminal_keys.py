"""Keys on the terminal platform, driven by the probe: typed UTF-8 arrives as
CP437, function and cursor keys as 0 and the scan code, Esc, Enter,
Backspace, Tab and Ctrl+C as their bytes; a character without a CP437 form,
or one that code page 437 keeps in a control byte, rings the bell and arrives
not at all. A pass that reads the clock and finds no key waits for the
clock's next hundredth, one that reads only the time of day until it turns.
Ctrl+Z gives the shell a sane terminal, "fg" takes it
back with the screen redrawn, and SIGHUP ends the probe with 129. A long wait
wakes for a key, a resize and a signal; a failure's report waits for a key and
goes to stderr. Without a usable terminal the probe does not start."""
import os
import re
import signal
import subprocess
import termios

import pytest

from harness.programs import probe
from harness.terminal import terminal_environment

# What xterm sends for the keys (application cursor keys, as ncurses asks).
KEYS = {"F1": "\x1bOP", "F10": "\x1b[21~", "F11": "\x1b[23~", "F12": "\x1b[24~", "Up": "\x1bOA", "Down": "\x1bOB",
        "Left": "\x1bOD", "Right": "\x1bOC", "Home": "\x1bOH", "End": "\x1bOF", "PageUp": "\x1b[5~",
        "PageDown": "\x1b[6~", "Insert": "\x1b[2~", "Delete": "\x1b[3~"}
NO_TERMINAL = "the terminal display needs standard input and output on a terminal"


def logged(path):
    return path.read_text().splitlines() if path.exists() else []


def sane(modes):
    return bool(modes[3] & termios.ICANON) and bool(modes[3] & termios.ECHO)


def state(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


@pytest.fixture
def shell(terminal, tmp_path):
    """shell(args) types the probe's command into an interactive shell, so
    Ctrl+Z stops it as a job; the job notes the probe's pid, then its exit
    status."""
    def start(*args):
        term = terminal(["sh", "-i"], tmp_path, env=terminal_environment({"PS1": "$ ", "ENV": ""}))
        term.wait_text("$")
        words = " ".join(f"'{a}'" for a in [probe(), "terminal", *map(str, args)])
        for name in ("pid", "status"):
            (tmp_path / name).unlink(missing_ok=True)
        # One job: a stop stops the whole script, not the probe alone.
        (tmp_path / "run.sh").write_text(f"sh -c 'echo $$ >pid; exec \"$0\" \"$@\"' {words} 2>stderr\n"
                                         "echo $? >status\n")
        term.type("sh run.sh\r")
        term.pid = lambda: int((tmp_path / "pid").read_text())
        term.status = lambda: int((tmp_path / "status").read_text())
        return term
    return start


def wait_status(term, folder):
    term.wait_state(lambda: (folder / "status").exists() and (folder / "status").read_text().endswith("\n"),
                    "the probe's exit status")
    return term.status()


def test_keys_arrive_as_the_pc_gives_them_and_a_job_stops_and_resumes(shell, tmp_path):
    keys = tmp_path / "keys"
    term = shell("--keys", keys, "--ready", tmp_path / "ready", "--poll-check", tmp_path / "poll")
    term.wait_state(lambda: (tmp_path / "ready").exists(), "the probe ready")
    term.wait_text("Zeile 30")
    term.type("Jürgen" + "".join(KEYS.values()) + "\x1b")
    # The lone Esc counts once its wait is over; then the other keys.
    term.wait_state(lambda: len(logged(keys)) == 21, "the keys up to Esc logged")
    term.type("\r\x7f\t\x03")
    expected = ["4A", "81", "72", "67", "65", "6E", "00 3B", "00 44", "00 85", "00 86", "00 48", "00 50", "00 4B",
                "00 4D", "00 47", "00 4F", "00 49", "00 51", "00 52", "00 53", "1B", "0D", "08", "09", "03"]
    term.wait_state(lambda: len(logged(keys)) >= len(expected), "every key logged")
    assert logged(keys) == expected

    # "€" has no CP437 form, and "♪", "☺" and "→" stand in its control bytes
    # (0x0D is Enter's): the bell, and no key; the "x" after them arrives.
    bells = term.screen.bells
    term.type("€♪☺→x")
    term.wait_state(lambda: len(logged(keys)) > len(expected), "the x logged")
    assert logged(keys)[len(expected):] == ["78"]
    term.wait_for(lambda: term.screen.bells > bells, "the bell")

    # A pass that reads the clock and finds no key waits for the clock's next
    # hundredth: about 10 ms, and nearly every pass a new reading. One that
    # read only the time of day sleeps until it turns, and no longer.
    term.wait_state(lambda: (tmp_path / "poll").exists() and (tmp_path / "poll").read_text().endswith("\n"),
                    "the polling check")
    ms, fresh, turned, late = map(float, (tmp_path / "poll").read_text().split())
    assert 8 < ms < 12.5 and fresh >= 0.9, f"a clock pass without a key takes {ms} ms, {fresh} with a new reading"
    assert turned == 1 and late < 0.05, f"time of day passes: {turned} turned, {late} s after the turn"

    # Ctrl+Z stops the probe with the terminal given back; fg resumes it.
    term.type("\x1a")
    term.wait_state(lambda: state(term.pid()) == "T", "the probe stopped")
    term.wait_for(lambda: not term.screen.alternate, "the normal screen")
    assert sane(term.modes()), "the stopped probe left the terminal raw"
    term.type("fg\r")
    term.wait_state(lambda: state(term.pid()) in "SR", "the probe running again")
    term.wait_for(lambda: term.screen.alternate and term.shows("Zeile 30"), "the screen redrawn")
    term.wait_state(lambda: not term.modes()[3] & termios.ICANON, "the terminal raw again")
    term.type("g")
    term.wait_state(lambda: len(logged(keys)) > len(expected) + 1, "the g logged")
    assert logged(keys)[-1] == "67"

    os.kill(term.pid(), signal.SIGHUP)
    assert wait_status(term, tmp_path) == 129
    assert sane(term.modes())


def test_a_long_wait_wakes_for_a_resize_a_key_and_a_signal(shell, tmp_path):
    keys = tmp_path / "keys"
    term = shell("--wait-key", "--keys", keys, "--ready", tmp_path / "ready")
    term.wait_state(lambda: (tmp_path / "ready").exists(), "the probe ready")
    term.wait_text("Zeile 30")
    term.resize(20, 70)
    term.wait_text("too small", 2)
    term.resize(30, 80)
    term.wait_text("Zeile 30", 2)
    term.type("a")
    term.wait_state(lambda: logged(keys), "the key logged", 1)
    assert logged(keys) == ["61"]
    term.close()
    (tmp_path / "ready").unlink()
    term = shell("--wait-key", "--ready", tmp_path / "ready")
    term.wait_state(lambda: (tmp_path / "ready").exists(), "the probe ready")
    os.kill(term.pid(), signal.SIGTERM)
    assert wait_status(term, tmp_path) == 143


def test_a_failure_report_waits_for_a_key_and_goes_to_stderr(shell, tmp_path):
    term = shell("--fail", "--ready", tmp_path / "ready")
    term.wait_text("Beliebige Taste zum Fortsetzen drücken")
    term.type("x")
    assert wait_status(term, tmp_path) == 1
    said = (tmp_path / "stderr").read_text()
    assert re.fullmatch(r"Unzulässiger Funktionsaufruf in Modul .{8} an Adresse [0-9A-F]{4}:[0-9A-F]{4}\n", said), said
    assert sane(term.modes())
    assert not term.screen.alternate, "the failure left the alternate screen on"


def test_without_a_usable_terminal_the_probe_does_not_start(terminal, tmp_path):
    # The pty of a shell stands in for the terminal that is missing.
    term = terminal(["sh"], tmp_path)
    tty = os.readlink(f"/proc/{term.process.pid}/fd/0")
    cases = [
        ("stdin from /dev/null", {}, "/dev/null", tty, NO_TERMINAL),
        ("stdout to a file", {}, tty, str(tmp_path / "out"), NO_TERMINAL),
        ("TERM unknown", {"TERM": "no-such-terminal"}, tty, tty,
         "the terminal type TERM=no-such-terminal is not in the terminal database"),
        ("TERM=dumb", {"TERM": "dumb"}, tty, tty, "the terminal type TERM=dumb cannot place the cursor"),
        ("TERM unset", {"TERM": None}, tty, tty, "the terminal display needs TERM to name the terminal type"),
    ]
    for why, extra, stdin, stdout, message in cases:
        env = terminal_environment()
        for name, value in extra.items():
            env.pop(name) if value is None else env.__setitem__(name, value)
        with open(stdin, "rb") as given, open(stdout, "wb") as taken:
            done = subprocess.run([probe(), "terminal"], stdin=given, stdout=taken, stderr=subprocess.PIPE, env=env,
                                  timeout=10)
        assert done.returncode == 3, f"{why}: the probe ran on (status {done.returncode})"
        assert done.stderr.decode() == f"rundomat_probe: {message}\n", f"{why}: {done.stderr!r}"

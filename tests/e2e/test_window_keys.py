"""Keys typed into the window reach PollKey as the console's CP437 text: the
status byte turns letters, function and cursor keys give byte 0 and the PC
scan code, other characters come through code page 437. A pass that reads
the clock and finds no key waits for the clock's next hundredth, one that
reads only the time of day until it turns; F11 toggles
covering the screen without delaying the next key; signals and a failing
console call end the program with their statuses."""

import os
import re
import signal
import time

from harness.window import require, wait_until

# xdotool keys, then the PollKey results they give. The probe starts with the
# status byte 0x40 (Caps Lock) and waits in Pause(0): the first key must wake
# it and stay for PollKey.
KEY_TABLE = [
    ("g", ["47"]),
    ("shift+g", ["67"]),
    ("F1", ["00 3B"]),
    ("F12", ["00 86"]),
    ("Up Left", ["00 48", "00 4B"]),
    ("Home End", ["00 47", "00 4F"]),
    ("Prior Next", ["00 49", "00 51"]),
    ("Down Right", ["00 50", "00 4D"]),
    ("Insert Delete", ["00 52", "00 53"]),
    ("F11 F11", []),
    ("Return BackSpace", ["0D", "08"]),
    ("Tab Escape", ["09", "1B"]),
    ("ctrl+c", ["03"]),
    ("1 space comma", ["31", "20", "2C"]),
    ("KP_Home KP_Delete", ["00 47", "00 53"]),
    ("Num_Lock KP_Home", ["37"]),
    ("KP_Up KP_Insert", ["38", "30"]),
    ("Num_Lock KP_End", ["00 4F"]),
    ("Caps_Lock g", ["67"]),
    ("adiaeresis", ["84"]),
    ("shift+adiaeresis", ["8E"]),
    ("ssharp", ["E1"]),
    ("shift+g", ["47"]),
    ("udiaeresis", ["81"]),
]
# Typed after the table: whatever came on behind the last row shows before it.
SENTINEL = ("1", "31")
FULL_SCREEN = (0, 0, 1600, 1200)
# A key right behind F11 is read at once, not after a wait for a window
# manager that does not come; 60 ms leaves room for xdotool's own start.
KEY_BEHIND_F11_LIMIT = 0.06


def results(path):
    return path.read_text().splitlines() if path.exists() else []


def test_keys_reach_pollkey_as_cp437_a_clock_pass_waits_a_hundredth_sighup_ends(window_session):
    require("Xvfb", "xdotool")
    keys, poll = window_session.folder / "keys", window_session.folder / "poll"
    program = window_session.launch_probe("--flags", "40", "--keys", keys, "--poll-check", poll, "--wait-key")

    # About 10 ms a pass, and nearly every pass a new reading (a wait that
    # ended early or slept past a hundredth would show). A pass that read
    # only the time of day sleeps until it turns, and no longer.
    ms, fresh, turned, late = map(float, poll.read_text().split())
    print(f"clock pass without a key: {ms} ms, {fresh} with a new reading; time of day passes: "
          f"{turned} turned, the latest {late * 1000:.1f} ms after the half second")
    assert 8 < ms < 12.5 and fresh >= 0.9, f"a clock pass took {ms} ms, {fresh} of them with a new reading"
    assert turned == 1 and late < 0.05, f"time of day passes: {turned} turned, {late} s after the turn"

    expected = []
    for names, gives in [*KEY_TABLE, (SENTINEL[0], [SENTINEL[1]])]:
        program.keys(*names.split())
        expected += gives
        wait_until(lambda: len(results(keys)) >= len(expected), f"{len(expected)} results after {names!r}", 5)
    assert results(keys) == expected

    program.signal(signal.SIGHUP)
    assert program.wait_exit() == 129, "SIGHUP's status"


def test_fast_keys_keep_order_refused_characters_give_nothing_f11_covers_the_screen(window_session):
    require("Xvfb", "xdotool")
    keys = window_session.folder / "keys"
    program = window_session.launch_probe("--keys", keys)

    # "Gg" 100 times with no time between the keys, as a lap sensor may: each
    # letter as shifted at its own moment, none lost.
    program.type("Gg" * 100, delay=0)
    wait_until(lambda: len(results(keys)) >= 200, "200 fast keys")
    assert results(keys) == ["47", "67"] * 100

    # Characters that have no place in a text (code page 437 keeps "♪" in the
    # byte of Enter, "€" it has not) give nothing and leave the letters around
    # them as they are.
    program.type("x♪€☺y")
    wait_until(lambda: "79" in results(keys)[200:], "the y behind the refused characters", 5)
    assert results(keys)[200:] == ["78", "79"]

    # F11 without a window manager (Xvfb runs none): the window covers the
    # screen, and the next F11 gives it its place back.
    before = program.geometry()
    delays = []
    for toggle in range(4):
        count = len(results(keys))
        sent = time.time()
        program.xdotool("key", "--delay", 0, "F11", "g")
        wait_until(lambda: len(results(keys)) > count, "the g behind F11", 5)
        delays.append(os.stat(keys).st_mtime - sent)
        place = FULL_SCREEN if toggle % 2 == 0 else before
        wait_until(lambda: program.geometry() == place, f"the window at {place} (now {program.geometry()})", 5)
    print(f"F11: back at {before}; keys behind it read within {max(delays):.3f} s")
    assert max(delays) < KEY_BEHIND_F11_LIMIT, f"a key behind F11 was read {max(delays):.3f} s after it was sent"

    # Every signal whose default ends a process ends the window as SIGTERM does.
    program.signal(signal.SIGUSR1)
    assert program.wait_exit() == 138, "SIGUSR1's status"


def test_failing_call_reports_after_a_key(window_session):
    require("Xvfb", "xdotool")
    program = window_session.launch_probe("--fail")
    # The report waits for a key that comes after its wait began: pressed
    # until the probe ends.
    program.press_until_end("space")
    assert program.wait_exit() == 1, "the failure's status"
    assert re.fullmatch(r"Unzulässiger Funktionsaufruf in Modul .{8} an Adresse [0-9A-F]{4}:[0-9A-F]{4}\n",
                        program.stderr), program.stderr

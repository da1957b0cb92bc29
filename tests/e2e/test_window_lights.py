"""The keyboard status byte reaches the X server's lock lights, and the
lights the program found are back when it has ended."""

import signal

import pytest

from harness.window import require, wait_lines, wait_until

OFF = (0, 0, 0, "00000000")


# Status byte, then (caps, num, scroll). Bits other than the locks
# (0x80 Insert, 0x08 Alt, 0x02 Shift) light nothing.
@pytest.mark.parametrize("flags, lights", [
    ("70", (1, 1, 1)),
    ("40", (1, 0, 0)),
    ("22", (0, 1, 0)),
    ("9A", (0, 0, 1)),
    ("00", (0, 0, 0)),
])
def test_status_byte_lights_the_locks_and_the_end_turns_them_off(window_session, flags, lights):
    require("Xvfb", "xdotool", "xset")
    assert window_session.lights() == OFF, "the lights are not off at the start"
    program = window_session.launch_probe("--flags", flags)
    caps, num, scroll = lights
    expected = (*lights, f"{caps | num << 1 | scroll << 2:08X}")
    wait_until(lambda: window_session.lights() == expected, f"the lights {expected} (now {window_session.lights()})", 5)
    program.signal(signal.SIGTERM)
    program.wait_exit()
    assert window_session.lights() == OFF, "lights left on after the end"


def test_caps_lock_found_at_the_start_shifts_letters_and_stays(window_session):
    require("Xvfb", "xdotool", "xset")
    # Left on by a probe killed before it could restore anything.
    killed = window_session.launch_probe("--flags", "40")
    killed.signal(signal.SIGKILL)
    killed.wait_exit()
    assert window_session.lights() == (1, 0, 0, "00000001"), "Caps Lock is not on before the start"

    keys = window_session.folder / "keys"
    program = window_session.launch_probe("--keys", keys)
    program.keys("g")
    wait_lines(keys, 1, 5)
    assert keys.read_text() == "47\n", "\"g\" with Caps Lock on at the start"
    program.signal(signal.SIGTERM)
    program.wait_exit()
    assert window_session.lights() == (1, 0, 0, "00000001"), "the lights found at the start changed"

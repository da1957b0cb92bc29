"""The real rundomat in its window, step by step: the dialogue typed ahead,
the countdown ended pause by pause, lap keys. Each step waits for what the
program shows outside or inside the window: the lap logs' lines, the lock
lights, the countdown's lamps in a screenshot."""

import re
import subprocess
import time

from harness.window import wait_lines, wait_until

# The countdown's lamps on the 640x480 plane: the centre and the colour of
# each, and the radius of their outlines.
LAMP_X, LAMP_RADIUS = 550, 25
LAMPS = {"red": (100, (0xAA, 0, 0)), "yellow": (160, (0xFF, 0xFF, 0x55)), "green": (220, (0, 0xAA, 0))}
# The lights after each pause of the countdown: three, two, one, none.
COUNTDOWN_LIGHTS = [(1, 1, 1), (1, 1, 0), (0, 1, 0), (0, 0, 0)]
# rundomat's lap-key lockout (0.3 s in its build) with 0.1 s to spare: a lap
# key sooner after the last one would not count.
LAP_KEY_SPACING = 0.4


class Plane:
    """A screenshot of the window at its first size, sampled down to the
    640x480 plane the program draws on."""

    def __init__(self, program, path):
        if not program.screenshot(path):
            raise AssertionError("no screenshot of the window")
        ppm = subprocess.run(["convert", str(path), "-sample", "640x480!", "ppm:-"], capture_output=True,
                             check=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        self.width, self.pixels = int(header.group(1)), ppm[header.end():]

    def rgb(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])


def shows(program, x, y, colour):
    return Plane(program, program.session.folder / "state.png").rgb(x, y) == colour


def dialogue(program, laps, first, second):
    """The three replies typed ahead, each ended by Return: line input reads
    them from the key buffer in order."""
    program.keys(*[k for reply in (str(laps), first, second) for k in (*reply, "Return")])


def countdown(session, program, pauses=4):
    """"s", then a blank ends each of the first `pauses` of the four pauses
    (all four: the race runs). A pause counts only keys pressed after it
    began, and it begins by showing the lamps' state (the outlines, then each
    lamp filled), so each blank waits for that."""
    program.keys("s")
    red_y, red = LAMPS["red"]
    wait_until(lambda: shows(program, LAMP_X + LAMP_RADIUS, red_y, red), "the countdown's outlines", 15)
    for lights, lamp in list(zip(COUNTDOWN_LIGHTS, ["red", "yellow", "green", None]))[:pauses]:
        program.keys("space")
        session.wait_lights(lights)
        if lamp:
            y, colour = LAMPS[lamp]
            wait_until(lambda: shows(program, LAMP_X, y, colour), f"the {lamp} lamp filled", 5)


def laps(program, log, lines, *keys):
    """One lap key after the other, each waited for as its row in `log`
    (which holds `lines` lines before), apart by more than the lockout."""
    for key in keys:
        pressed = time.monotonic()
        program.keys(key)
        lines += 1
        wait_lines(log, lines)
        time.sleep(max(0.0, pressed + LAP_KEY_SPACING - time.monotonic()))
    return lines


LAP_ROW = re.compile(r"^│ *[0-9]+    +[0-9]+\.[0-9]{3}   +[0-9]+\.[0-9]{3}│$")


def tables(path):
    """Every table of a lap log as "t:ROWS": "t" when its summary ends with
    the corner "┘", "?" when not, and ROWS its lap rows; a table without a
    summary gives none."""
    found, rows = [], 0
    for line in path.read_bytes().decode("cp437").split("\r\n"):
        if line.startswith("┌─Rundomatika⌐─"):
            rows = 0
        elif LAP_ROW.match(line):
            rows += 1
        elif line.startswith("└"):
            found.append(f"{'t' if '┘' in line else '?'}:{rows}")
    return found


def lap_rows(path):
    """The whole lap rows of every table, each ended by CR LF."""
    return sum(1 for line in path.read_bytes().decode("cp437").split("\r\n")[:-1] if LAP_ROW.match(line))

"""The real rundomat in its window, step by step: the dialogue typed ahead,
the countdown ended pause by pause, lap keys. Each step waits for what the
program shows outside or inside the window: the lap logs' lines, the lock
lights, the countdown's lamps and the race clock in a screenshot."""

import functools
import re
import subprocess
from pathlib import Path

from harness import race
from harness.lap_logs import LAP_ROW
from harness.window import wait_lines, wait_until

# The countdown's lamps on the 640x480 plane: the centre and the colour of
# each, and the radius of their outlines.
LAMP_X, LAMP_RADIUS = 550, 25
LAMPS = {"red": (100, (0xAA, 0, 0)), "yellow": (160, (0xFF, 0xFF, 0x55)), "green": (220, (0, 0xAA, 0))}
# The lights after each pause of the countdown: three, two, one, none.
COUNTDOWN_LIGHTS = [(1, 1, 1), (1, 1, 0), (0, 1, 0), (0, 0, 0)]
FONT = Path("/usr/share/unifont/unifont.hex")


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


@functools.lru_cache(maxsize=1)
def glyphs():
    """The font's 8x16 glyphs of Latin-1 by their rows of bits."""
    if not FONT.is_file():
        raise AssertionError(f"no font at {FONT} (the unifont package)")
    found = {}
    for line in FONT.read_text().split():
        code, bits = line.split(":")
        if int(code, 16) < 0x100 and len(bits) == 32:
            found.setdefault(tuple(int(bits[i:i + 2], 16) for i in range(0, 32, 2)), chr(int(code, 16)))
    return found


def plane_text(plane, row, column=1, width=640 // 8):
    """The text of `width` cells of a row of the 640x480 plane from `column`
    on (1-based), read from their glyph pixels (lit or not); "?" for a cell
    that is no glyph of the font."""
    font, text = glyphs(), []
    for cell_column in range(column - 1, column - 1 + width):
        cell = tuple(sum(1 << (7 - x) for x in range(8) if any(plane.rgb(cell_column * 8 + x, (row - 1) * 16 + y)))
                     for y in range(16))
        text.append(" " if not any(cell) else font.get(cell, "?"))
    return "".join(text)


def race_clock(program):
    """The race time the board shows for participant 1, None while it shows
    no number."""
    shown = plane_text(Plane(program, program.session.folder / "clock.png"), race.CLOCK_ROW,
                       race.LANE_COLUMN["g"], race.FIELD_WIDTH)
    try:
        return float(shown)
    except ValueError:
        return None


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
    program.last_lap_clock = None
    red_y, red = LAMPS["red"]
    wait_until(lambda: shows(program, LAMP_X + LAMP_RADIUS, red_y, red), "the countdown's outlines", 15)
    for lights, lamp in list(zip(COUNTDOWN_LIGHTS, ["red", "yellow", "green", None]))[:pauses]:
        program.keys("space")
        session.wait_lights(lights)
        if lamp:
            y, colour = LAMPS[lamp]
            wait_until(lambda: shows(program, LAMP_X, y, colour), f"the {lamp} lamp filled", 5)


def laps(program, log, lines, *keys, lockout=race.LOCKOUT):
    """One lap key after the other, each waited for as its row in `log`
    (which holds `lines` lines before). With a lap-key lockout (rundomat's
    0.3 s) a key waits until the board's race clock shows it over since the
    split of the lap before, of either lane."""
    for key in keys:
        last = getattr(program, "last_lap_clock", None)
        if lockout and last is not None:
            after = last + lockout + 0.05
            wait_until(lambda: (race_clock(program) or 0) > after, f"the race clock past {after:.3f} s", 10, 0.02)
        program.keys(key)
        lines += 1
        wait_lines(log, lines)
        program.last_lap_clock = last_split(log)
    return lines


def last_split(path):
    """The split time of the log's last lap row, in seconds."""
    rows = [line for line in path.read_bytes().decode("cp437").split("\r\n") if LAP_ROW.match(line)]
    return float(rows[-1].strip("│").split()[2])


def count_lap_rows(path):
    """The whole lap rows of every table, each ended by CR LF."""
    return sum(1 for line in path.read_bytes().decode("cp437").split("\r\n")[:-1] if LAP_ROW.match(line))

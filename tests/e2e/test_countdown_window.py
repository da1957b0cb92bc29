"""The real rundomat's start countdown in its window, with no key pressed:
`xset q` shows three, two, one and no lights, a second apart; a screenshot
in the last pause shows the three lamps filled red, yellow and green; SDL's
disk audio driver gets three 1000-Hz tones and a 2000-Hz tone of their exact
lengths, one start to the next about a second apart."""

import array
import threading
import time

from harness import window_race as race
from harness.programs import program as built
from harness.tone import measure_tone
from harness.window import require, wait_lines, wait_until

RATE = 44100  # the tone player's one format
PIT_HZ = 1193180
TICK = 65536 / PIT_HZ
# Three countdown tones of 7 ticks at 1000 Hz, the start tone of 13 at 2000 Hz,
# in samples of the PIT's 2048-cycle steps.
TONES = [(1000, 231 * 2048 / PIT_HZ)] * 3 + [(2000, 429 * 2048 / PIT_HZ)]
PAUSE_TICKS = 18  # a pause of one second: 0.989 s


class LightsWatch(threading.Thread):
    """Every change of the lock lights while the program runs, with its moment."""

    def __init__(self, session, program):
        super().__init__(daemon=True)
        self.session, self.program, self.changes = session, program, []

    def run(self):
        while not self.program.ended():
            try:
                lights = self.session.lights()[:3]
            except Exception:  # the X server ended under a failed test
                return
            if not self.changes or self.changes[-1][1] != lights:
                self.changes.append((time.monotonic(), lights))
            time.sleep(0.02)


def tones(raw):
    """(start s, length s, Hz) of each run of sound, runs apart by more than
    50 ms of silence, each measured by measure_tone."""
    runs = []
    for n, v in enumerate(array.array("h", raw)):
        if v:
            if not runs or n - runs[-1][1] > RATE // 20:
                runs.append([n, n])
            runs[-1][1] = n
    return [(first / RATE, *measure_tone(raw[2 * first:2 * (last + 1)], RATE)) for first, last in runs]


def tones_done(raw):
    heard = tones(raw.read_bytes())
    return len(heard) == 4 and raw.stat().st_size // 2 / RATE > heard[-1][0] + heard[-1][1] + 0.05


def test_countdown_lights_lamps_and_tones_without_a_key(window_session):
    require("Xvfb", "xdotool", "xset", "import", "convert")
    folder = window_session.folder
    raw = folder / "countdown.raw"
    program = window_session.launch([built("rundomat")], cwd=folder,
                                    env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(raw)})
    race.dialogue(program, 0, "Anna", "Bert")
    wait_lines(folder / "f2.rnd", 4)
    watch = LightsWatch(window_session, program)
    watch.start()
    wait_until(lambda: watch.changes, "the first reading of the lights")
    start = time.monotonic()
    program.keys("s")

    # The last pause shows the green lamp filled; it lasts a second.
    green_y, green = race.LAMPS["green"]
    wait_until(lambda: race.shows(program, race.LAMP_X, green_y, green), "the green lamp", 15)
    lamps = race.Plane(program, folder / "lamps.png")
    window_session.wait_lights((0, 0, 0), 5)
    # The start tone plays out before the end would cut it: the disk driver's
    # file holds it and the silence behind it.
    wait_until(lambda: tones_done(raw), "the start tone played out", 10, 0.2)
    # "s" ends the race, "n" to the question for another, a key the farewell.
    program.keys("s", "n", "Return")
    program.press_until_end("space")
    assert program.wait_exit() == 0, program.stderr
    watch.join()

    # Off, then three, two, one, none; the first change after the 10-second
    # pause, the others a second (18 ticks) apart, give or take the 20-ms
    # polling and the scheduling of a busy machine.
    moments = [(round(t - start, 2), lights) for t, lights in watch.changes]
    print("lights (seconds after \"s\", caps num scroll):", moments)
    assert [lights for _, lights in moments] == [(0, 0, 0), *race.COUNTDOWN_LIGHTS]
    assert 9.5 <= moments[1][0] <= 10.6, "the first light's moment"
    for (before, _), (after, _) in zip(moments[1:], moments[2:]):
        assert 0.85 <= after - before <= 1.2, f"lights {after - before:.2f} s apart"

    # Inside radius 23 each disc is its colour, and so is its ring at 25;
    # outside the ring it is black.
    for name, (y0, colour) in race.LAMPS.items():
        x0 = race.LAMP_X
        wrong = sum(1 for y in range(y0 - 23, y0 + 24) for x in range(x0 - 23, x0 + 24)
                    if (x - x0) ** 2 + (y - y0) ** 2 <= 23 * 23 and lamps.rgb(x, y) != colour)
        ring = [lamps.rgb(x0 + dx, y0 + dy) for dx, dy in ((25, 0), (-25, 0), (0, 25), (0, -25))]
        outside = [lamps.rgb(x0 + dx, y0 + dy) for dx, dy in ((28, 0), (-28, 0), (20, 20), (-20, -20))]
        assert (wrong, ring, outside) == (0, [colour] * 4, [(0, 0, 0)] * 4), f"the {name} lamp"

    # Lengths and frequencies are counted in samples and exact; the spacing of
    # the starts is 18 ticks in real time, but the disk driver takes its
    # samples at its own pace (a few per cent off), so it is checked to 10 %.
    heard = tones(raw.read_bytes())
    print("tones (start s, length s, Hz):", heard)
    assert len(heard) == 4, heard
    for (start_s, length, hz), (want_hz, want_s) in zip(heard, TONES):
        assert abs(hz - want_hz) <= want_hz * 0.002 and abs(length - want_s) <= 0.0005, heard
    for (a, _, _), (b, _, _) in zip(heard, heard[1:]):
        assert PAUSE_TICKS * TICK * 0.9 <= b - a <= PAUSE_TICKS * TICK * 1.1, heard

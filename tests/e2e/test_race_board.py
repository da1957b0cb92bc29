"""The real rundomat on the terminal in a pty and in its window under Xvfb:
the dialogue, the countdown, three laps of participant 1 and two of
participant 2, stop. The board's rows 6 and 10 to 15 and the key legend
must show the standings that the lap logs hold, each field in its columns:
as text on the terminal, as glyph pixels in the window's screenshot; the
start times and race clocks of rows 8 and 9 in their shape."""

import re
import shutil

from harness import race
from harness import window_race
from harness.lap_logs import TITLE_END, TITLE_START, tables
from harness.programs import program
from harness.window import require, wait_lines, wait_until

NAMES = ("Anna", "Bert")
TARGET = 0  # no target: the race runs until "s"
KEYS = "gGgGg"
LABELS = {10: "  Zwischenzeit       :", 11: "  gefahrene Runden   :", 12: "  zu fahrende Runden :",
          13: "  letzte Rundenzeit  :", 14: "  mittlere Rundenzeit:", 15: "  beste Rundenzeit   :"}
# Rows 8 and 9 hold the clock's time and the race time, which no log holds.
CLOCK_ROWS = {8: re.compile(r"  Startzeit          :   \d{2}:\d{2}:\d{2}          \d{2}:\d{2}:\d{2}"),
              9: re.compile(r"  Rennzeit           :  [ \d]{5}\.\d{3}         [ \d]{5}\.\d{3}")}
# Right of column 60 the lamps are drawn.
COLUMNS = 60
WINNER_ROW = 23


def last_table(path):
    """The last lap row and the summary of the log's last table."""
    table = path.read_bytes().decode("cp437").split(TITLE_START)[-1]
    rows = re.findall(r"\n│(.{3})    (.{10})   (.{10})│", table)
    laps, last, split = (field.strip() for field in rows[-1])
    return {"laps": int(laps), "last": last, "split": split, "name": table.split(TITLE_END)[0],
            "best": re.search(r"beste Rundenzeit: +(-?[\d.]+)", table).group(1),
            "mean": re.search(r"mittlere Rundenzeit: +(-?[\d.]+)", table).group(1)}


def place(row, column, text):
    row = row.ljust(column - 1)
    return row[:column - 1] + text + row[column - 1 + len(text):]


def expected_rows(folder):
    """Rows 6, 10 to 15 and 27 as the logs' last tables say, up to column 60."""
    lanes = [last_table(folder / "f1.rnd"), last_table(folder / "f2.rnd")]
    rows = {6: place(place("", 25, lanes[0]["name"]), 43, lanes[1]["name"]),
            27: f"  s: Stop   g: {lanes[0]['name']}   G: {lanes[1]['name']}"}
    for number, label in LABELS.items():
        line = label
        for lane, column in zip(lanes, race.LANE_COLUMN.values()):
            value = {10: lane["split"], 11: str(lane["laps"]), 12: str(TARGET - lane["laps"]),
                     13: lane["last"], 14: lane["mean"], 15: lane["best"]}[number]
            line = place(line, column, value.rjust(race.FIELD_WIDTH))
        rows[number] = line
    return {number: text[:COLUMNS].rstrip() for number, text in rows.items()}


def shown_rows(row_text, numbers):
    return {number: row_text(number)[:COLUMNS].rstrip() for number in numbers}


def assert_board(shown, folder):
    """The lap rows the logs hold, then the board rows they give."""
    assert [last_table(folder / f"f{lane}.rnd")["laps"] for lane in (1, 2)] == [3, 2]
    want = expected_rows(folder)
    assert shown_rows(lambda n: shown[n], want) == want
    for number, shape in CLOCK_ROWS.items():
        assert shape.match(shown[number]), f"row {number} reads {shown[number]!r}"


def test_the_board_on_the_terminal_shows_what_the_logs_hold(terminal, tmp_path):
    term = terminal([program("rundomat")], tmp_path)
    race.answer_dialogue(term, NAMES, TARGET)
    term.wait_text("im Stoppmodus")
    race.start_race(term)
    for key in KEYS:
        race.lap(term, key, race.LOCKOUT)
    term.type("s")
    term.wait_text("hat gewonnen!!!")
    term.wait_text("Wollen sie noch")
    shown = {number: term.row(number) for number in range(1, 31)}
    term.type("n\r")
    term.wait_text(race.FAREWELL_WORD)
    term.type(race.PAUSE_KEY)
    assert term.wait_exit(15) == 0
    assert_board(shown, tmp_path)


def test_the_board_in_the_window_shows_what_the_logs_hold(window_session):
    require("Xvfb", "xdotool", "xset", "import", "convert")
    folder = window_session.folder
    f1, f2 = folder / "f1.rnd", folder / "f2.rnd"
    rundomat = window_session.launch([program("rundomat")], cwd=folder)
    window_race.dialogue(rundomat, TARGET, *NAMES)
    wait_lines(f1, 4)
    window_race.countdown(window_session, rundomat)
    lines = {"g": 4, "G": 4}
    for key in KEYS:
        lines[key] = window_race.laps(rundomat, f1 if key == "g" else f2, lines[key], key)

    _, _, width, height = rundomat.geometry()
    assert width % 640 == 0 and height == width * 3 // 4, f"window {width}x{height}, not a whole scale"
    rundomat.keys("s")
    shot = folder / "board.png"

    def finish_shown():
        plane = window_race.Plane(rundomat, shot)
        return plane if "hat gewonnen!!!" in window_race.plane_text(plane, WINNER_ROW) else None

    plane = wait_until(finish_shown, "the finish picture", 10)
    shown = {number: window_race.plane_text(plane, number) for number in range(1, 31)}
    rundomat.keys("n", "Return")
    # The logs' summaries are written before the farewell's pause.
    wait_until(lambda: tables(f1) == ["t:3"] and tables(f2) == ["t:2"],
               "the summaries in the logs")
    rundomat.press_until_end("space")
    assert rundomat.wait_exit() == 0, rundomat.stderr
    try:
        assert_board(shown, folder)
    except AssertionError:
        window_session.keep.mkdir(parents=True, exist_ok=True)
        for path in (shot, f1, f2):
            shutil.copy(path, window_session.keep)
        raise

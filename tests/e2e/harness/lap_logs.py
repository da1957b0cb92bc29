"""Lap log bytes as the race programs write them, for tests that need logs
without running a race, and the test's own reading of rows."""
import re

TITLE_START, TITLE_END = "┌─Rundomatika⌐─", "─────────┐"
RULE = "├──────────────────────────────┤"
BOTTOM = "└──────────────────────────────┘"
HEADINGS = "│Runde  Rundenzeit Zwischenzeit│"
# A whole lap row (without its line end) with its lap number, and a row's
# three fields as written.
LAP_ROW = re.compile(r"^│ *([0-9]+)    +[0-9]+\.[0-9]{3}   +[0-9]+\.[0-9]{3}│$")
ROW_FIELDS = re.compile(r"^│(.{3})    (.{10})   (.{10})│$")


def number_field(value, integer_places, decimals):
    """A field of the lap log: right-aligned, or in full behind "%" when it is
    too wide (values here need no exponent form)."""
    text = f"{value:.{decimals}f}"
    width = integer_places + (decimals + 1 if decimals else 0)
    return text.rjust(width) if len(text) <= width else "%" + text


def lap_row(lap, lap_time, split):
    return f"│{number_field(lap, 3, 0)}    {number_field(lap_time, 6, 3)}   {number_field(split, 6, 3)}│"


def table(name, date, time, laps=(), summary=True):
    """A table with the lap times `laps`; the summary as the race computes it."""
    lines = [TITLE_START + name + TITLE_END, f"│Vom: {date} {time}      │", HEADINGS, RULE]
    split, best = 0.0, 1000.0
    for n, lap in enumerate(laps, 1):
        split = round(split + lap, 3)
        best = lap if lap < best else best
        lines.append(lap_row(n, lap, split))
    if summary:
        mean = split / len(laps) if laps else 0.0
        lines += [RULE, f"│beste Rundenzeit: {number_field(best, 3, 3)}     │",
                  f"│mittlere Rundenzeit: {number_field(mean, 3, 3)}  │", BOTTOM]
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def tables(path):
    """Every table of a lap log as "t:ROWS": "t" when its summary ends with
    the corner "┘", "?" when not, and ROWS its whole lap rows; a table
    without a summary gives none."""
    found, rows = [], 0
    for line in path.read_bytes().decode("cp437").split("\r\n"):
        if line.startswith(TITLE_START):
            rows = 0
        elif LAP_ROW.match(line):
            rows += 1
        elif line.startswith("└"):
            found.append(f"{'t' if line.endswith('┘') else '?'}:{rows}")
    return found


def lap_rows(data: bytes):
    """The lap rows of the log's last table and whether its summary closes
    it. Each row must be whole, with CR LF, and numbered 1, 2, ...; a last
    line without its line end counts as broken."""
    rows, closed = 0, False
    for line in data.decode("cp437").split("\n"):
        if line.startswith(TITLE_START):
            rows, closed = 0, False
        elif line == BOTTOM + "\r":
            closed = True
        elif re.match(r"│ *[0-9]+ ", line):
            m = line.endswith("\r") and LAP_ROW.match(line[:-1])
            assert m and int(m.group(1)) == rows + 1, f"broken after row {rows}: {line!r}"
            rows += 1
    return rows, closed

"""Lap log bytes as the race programs write them, for tests that need logs
without running a race, and the test's own reading of rows. The lines come
from the C++ header of the log format, the writer's and the reader's."""
import re
from pathlib import Path

FORMAT_HEADER = Path(__file__).resolve().parents[3] / "logformat" / "log_format.hpp"
_LINES = dict(re.findall(r'^inline constexpr std::string_view k(\w+) = "(.*)"_cp;$',
                         FORMAT_HEADER.read_text(encoding="utf-8"), re.MULTILINE))

TITLE_START, TITLE_END = _LINES["TitleStart"], _LINES["TitleEnd"]
DATE_START, DATE_TIME_GAP, DATE_END = _LINES["DateStart"], _LINES["DateTimeGap"], _LINES["DateEnd"]
HEADINGS = _LINES["Headings"]
RULE = _LINES["Rule"]
LAP_ROW_PATTERN, BEST_LINE, MEAN_LINE = _LINES["LapRow"], _LINES["BestLine"], _LINES["MeanLine"]
BOTTOM = _LINES["Bottom"]

# A number field of a line: "#" places, a point and more "#" for decimals.
FIELD = re.compile(r"#+(?:\.#+)?")


def field_shape(field):
    """(integer places, decimals) of a field such as "######.###"."""
    integer, _, decimals = field.partition(".")
    return len(integer), len(decimals)


def _row_pattern(field):
    """The regular expression of a line's fields: each field one group, which
    `field(shape, width)` gives for the field's shape and width."""
    parts, end = [], 0
    for m in FIELD.finditer(LAP_ROW_PATTERN):
        parts += [re.escape(LAP_ROW_PATTERN[end:m.start()]), f"({field(field_shape(m.group()), len(m.group()))})"]
        end = m.end()
    return re.compile("^" + "".join(parts) + re.escape(LAP_ROW_PATTERN[end:]) + "$")


def _fitting(shape, width):
    """A number right-aligned in exactly its field's width, as every row has
    until a value outgrows its field."""
    integer_places, decimals = shape
    point = rf"\.[0-9]{{{decimals}}}" if decimals else ""
    digits = width - (decimals + 1 if decimals else 0)
    return "|".join(f" {{{blanks}}}[0-9]{{{digits - blanks}}}{point}" for blanks in range(digits))


# A whole lap row (without its line end) whose fields fit, the lap number its
# first group, and a row's three fields as written.
LAP_ROW = _row_pattern(_fitting)
ROW_FIELDS = _row_pattern(lambda shape, width: f".{{{width}}}")


def number_field(value, integer_places, decimals):
    """A field of the lap log: right-aligned, or in full behind "%" when it is
    too wide (values here need no exponent form)."""
    text = f"{value:.{decimals}f}"
    width = integer_places + (decimals + 1 if decimals else 0)
    return text.rjust(width) if len(text) <= width else "%" + text


def fill(pattern, *values):
    """A line of the log with its fields filled by `values` in turn."""
    values = iter(values)
    return FIELD.sub(lambda m: number_field(next(values), *field_shape(m.group())), pattern)


def lap_row(lap, lap_time, split):
    return fill(LAP_ROW_PATTERN, lap, lap_time, split)


def table(name, date, time, laps=(), summary=True):
    """A table with the lap times `laps`; the summary as the race computes it."""
    lines = [TITLE_START + name + TITLE_END, DATE_START + date + DATE_TIME_GAP + time + DATE_END, HEADINGS, RULE]
    split, best = 0.0, 1000.0
    for n, lap in enumerate(laps, 1):
        split = round(split + lap, 3)
        best = lap if lap < best else best
        lines.append(lap_row(n, lap, split))
    if summary:
        mean = split / len(laps) if laps else 0.0
        lines += [RULE, fill(BEST_LINE, best), fill(MEAN_LINE, mean), BOTTOM]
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


def last_table_state(data: bytes):
    """(rows, closed): how many lap rows the log's last table has and whether
    its summary closes it. Each row must be whole, with CR LF, and numbered
    1, 2, ...; a last line without its line end counts as broken."""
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

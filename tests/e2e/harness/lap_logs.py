"""Lap log bytes as the race programs write them, for tests that need logs
without running a race, and the test's own reading of rows."""

TITLE_START, TITLE_END = "┌─Rundomatika⌐─", "─────────┐"
RULE = "├──────────────────────────────┤"
BOTTOM = "└──────────────────────────────┘"
HEADINGS = "│Runde  Rundenzeit Zwischenzeit│"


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

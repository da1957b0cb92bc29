"""A race of the real program on the terminal platform, step by step, each
step waiting for the screen state that shows it is done."""

from pathlib import Path

from harness.lap_logs import TITLE_START

# The board's rows and columns (1-based), as the race screen draws them.
CLOCK_ROW = 9
LAPS_ROW = 11
LANE_COLUMN = {"g": 25, "G": 43}
FIELD_WIDTH = 9
CALL_ROW, CALL_COLUMN = 17, 65
COUNTDOWN_CALLS = ("Achtung!!!", "Auf die...", "...Plätze...", "...fertig...")
# Ends a pause of the countdown; the race reads it as no command, also when
# the countdown's Caps Lock has made it a capital.
PAUSE_KEY = "x"
FAREWELL_WORD = "IRBO"
# rundomat's lap-key lockout; rundomat2 has none.
LOCKOUT = 0.3


def field(term, row, key):
    return term.text_at(row, LANE_COLUMN[key], FIELD_WIDTH).strip()


def laps_shown(term, key):
    text = field(term, LAPS_ROW, key)
    return int(text) if text.isdigit() else None


def race_clock(term):
    try:
        return float(field(term, CLOCK_ROW, "g"))
    except ValueError:
        return None


def answer_dialogue(term, names, laps=0):
    """The three replies; returns when the board shows."""
    term.wait_text("Wieviele Runden")
    term.type(f"{laps}\r")
    term.wait_text("Name des ersten")
    term.type(names[0] + "\r")
    term.wait_text("Name des zweiten")
    term.type(names[1] + "\r")
    term.wait_text("gefahrene Runden")


def end_countdown(term):
    """"s", then a key ends each pause of the countdown once its call shows."""
    term.type("s")
    for call in COUNTDOWN_CALLS:
        term.wait_for(lambda: term.text_at(CALL_ROW, CALL_COLUMN, len(call)) == call, repr(call), 15)
        term.type(PAUSE_KEY)


def start_race(term):
    """The countdown ended pause by pause; returns when the race clock runs."""
    end_countdown(term)
    term.wait_for(lambda: (race_clock(term) or 0) > 0, "the race clock running", 15)
    term.last_lap_clock = 0.0


def wait_race_clock(term, seconds):
    """Until the board's race clock has passed `seconds`."""
    term.wait_for(lambda: (race_clock(term) or 0) >= seconds, f"race clock at {seconds} s", seconds + 10)


def wait_lockout(term, lockout):
    """Until the race clock shows the lap-key lockout over since the last lap
    that `lap` counted."""
    if lockout:
        after = getattr(term, "last_lap_clock", 0.0) + lockout + 0.05
        term.wait_for(lambda: (race_clock(term) or 0) > after, "the lap-key lockout over", lockout + 10)


def lap(term, key, lockout=0.0):
    """One lap key; returns when the board shows the lane's new count. With
    a lap-key lockout (rundomat's 0.3 s) the key waits until the race clock
    shows it over since the lap before, of either lane."""
    wait_lockout(term, lockout)
    before = laps_shown(term, key) or 0
    term.type(key)
    term.wait_for(lambda: laps_shown(term, key) == before + 1, f"lap {before + 1} of {key!r} on the board")
    term.last_lap_clock = race_clock(term) or 0.0


def finish(term, again):
    """"s" ends the race; "j" sets up the next one, anything else ends the program."""
    term.type("s")
    if again:
        term.wait_text("Wollen sie noch")
        term.type("j\r")
        term.wait_for(lambda: not term.shows("Wollen sie noch") and term.shows("gefahrene Runden"),
                      "the board of the next race")
    else:
        leave(term)


def leave(term):
    """At the finish: "n" to another race, then a key ends the farewell."""
    term.wait_text("Wollen sie noch")
    term.type("n\r")
    term.wait_text(FAREWELL_WORD)
    term.type(PAUSE_KEY)


def log_tables(path: Path):
    """The table count of a lap log, by its title lines."""
    return path.read_bytes().count(TITLE_START.encode("cp437")) if path.exists() else 0

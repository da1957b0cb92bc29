"""The terminal platform driven by the probe: the graphics screen shows the
model's grid (pixels as braille where no text stands) in the PC colours on
the alternate screen, with the terminal raw; a resize below 80x30 shows the
message and back the grid again; SIGTERM ends with 143 and leaves the
alternate screen. The text screen shows the model's 25 rows and keeps them
after the end, the cursor below, also on an eight-colour terminal type. After
each run the terminal's modes are those it had."""
import os
import signal
import termios

from harness.programs import probe
from harness.terminal import terminal_environment

# The terminal colour of each PC colour 0-7 (PC blue is ANSI blue, and so on).
ANSI_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


def model_rows(path):
    return path.read_text().rstrip("\n").split("\n")


def same_as_model(term, model):
    """Every cell equals the model's, but where the model has a blank the
    screen may show braille: the pixels there. Returns their count."""
    braille = 0
    rows = term.rows()
    assert len(rows) == 30
    for number, (want, got) in enumerate(zip([r.ljust(80) for r in model] + [" " * 80] * 30, rows), 1):
        for column, (w, g) in enumerate(zip(want, got), 1):
            if w == g:
                continue
            if w == " " and "\u2800" <= g <= "\u28ff":
                braille += 1
                continue
            raise AssertionError(f"row {number}, column {column}: {g!r} where the model has {w!r}\n"
                                 f"model: {want}\nshown: {got}")
    return braille


def pixels_shown(term, braille):
    # The probe's filled circle (centre 400,300, radius 90) and the outline
    # cut by the screen's edge show as braille; the circle's centre cell is full.
    assert braille > 200, f"only {braille} cells show pixels"
    assert term.row(19)[50] == "⣿", term.row(19)


def colours_shown(term):
    """"Farbe N" stands in colour N on row N: in the terminal colour of that
    PC colour, the bright ones as bright or with bold."""
    for n in (1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15):
        for y in range(term.screen.lines):
            text = term.screen.display[y]
            at = text.find(f"Farbe {n}")
            if at >= 0 and not text[at + 6 + len(str(n)):at + 7 + len(str(n))].isdigit():
                cell = term.screen.buffer[y][at]
                break
        else:
            raise AssertionError(f"no \"Farbe {n}\" on the screen")
        base = ANSI_NAMES[n % 8]
        ok = cell.fg == base if n < 8 else cell.fg == "bright" + base or (cell.fg == base and cell.bold)
        assert ok, f"\"Farbe {n}\" is in {cell.fg}{' bold' if cell.bold else ''}"


def raw(modes):
    return not modes[3] & termios.ICANON


def test_the_graphics_screen_shows_the_model_and_survives_a_resize(terminal, tmp_path):
    term = terminal([probe(), "terminal", "--dump", tmp_path / "grid", "--ready", tmp_path / "ready"], tmp_path,
                    stderr=tmp_path / "stderr")
    term.wait_state(lambda: (tmp_path / "ready").exists(), "the probe ready")
    term.wait_text("Zeile 30")
    model = model_rows(tmp_path / "grid.txt")
    pixels_shown(term, same_as_model(term, model))
    colours_shown(term)
    assert term.screen.alternate, "the graphics screen is not on the alternate screen"
    assert raw(term.modes()), "the terminal is not raw while the probe runs"

    term.resize(20, 70)
    term.wait_text("too small")
    assert not term.shows("Farbe"), "the board stays on a terminal of 70x20"
    assert term.row(1).rstrip() == "The terminal is 70x20, too small: rundomat needs 80x30."
    term.resize(30, 80)
    term.wait_text("Zeile 30")
    pixels_shown(term, same_as_model(term, model))

    os.kill(term.process.pid, signal.SIGTERM)
    assert term.wait_exit(5) == 143
    assert term.modes() == term.modes_before
    assert not term.screen.alternate, "the alternate screen is still on after the end"
    assert not term.shows("Farbe"), "the graphics screen is left on the normal screen"


def test_the_text_screen_stays_after_the_end_on_an_eight_colour_terminal(terminal, tmp_path):
    # An eight-colour terminal type: colours 8-15 need bold there.
    env = terminal_environment({"TERM": "screen"})
    term = terminal([probe(), "terminal", "--text", "--seconds", "1", "--dump", tmp_path / "grid"], tmp_path, env=env,
                    stderr=tmp_path / "stderr")
    assert term.wait_exit(10) == 0, (tmp_path / "stderr").read_text()
    assert term.modes() == term.modes_before
    model = [row.rstrip() for row in model_rows(tmp_path / "grid.txt")]
    assert [row.rstrip() for row in term.rows()] == model + [""] * (30 - len(model))
    assert (term.screen.cursor.y, term.screen.cursor.x) == (25, 0), "the cursor is not below the text"
    colours_shown(term)

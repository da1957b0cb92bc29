"""A chart of a real race: rundomat2 on the terminal platform drives a race in
which Anna stops once for about five seconds, and rundomat-auswertung diagramm
draws it. The PNG has the size asked for and both lanes' colours in its plot,
Bert's laps spread over the plot's height (Anna's long lap did not set the
scale), PNG, SVG and PDF begin as their formats do, the chart of a name has its
two colours, and wrong calls end with 2 and name what was wrong, an unwritable
file with 1. The PNGs stay in e2e-charts/ of the build folder for a look."""

import shutil

import pytest

from harness import race
from harness.png import Png
from harness.programs import auswertung, build_dir, program

LANE1, LANE2 = (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0x55)
BEST, MEAN = (0x55, 0xFF, 0x55), (0xFF, 0x55, 0xFF)
# Race clock readings at which the keys are pressed: Anna drives about 1-s laps
# with one of 5 s, Bert laps of 0.8 s to 1.2 s.
ANNA = (1.0, 2.0, 3.1, 4.0, 9.0, 10.0, 11.0, 12.0)
BERT = (1.2, 2.4, 3.3, 4.3, 5.1, 6.0, 6.8, 7.9, 9.0, 9.9, 11.0)


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    from harness.terminal import Terminal

    folder = tmp_path_factory.mktemp("chart")
    term = Terminal([program("rundomat2")], cwd=folder)
    try:
        race.answer_dialogue(term, ("Anna", "Bert"))
        race.start_race(term)
        for at, key in sorted([(t, "g") for t in ANNA] + [(t, "G") for t in BERT]):
            race.wait_race_clock(term, at)
            race.lap(term, key)
        race.finish(term, again=False)
        assert term.wait_exit() == 0
    finally:
        term.close()
    return folder


def chart(folder, *args):
    done = auswertung("diagramm", *args, folder, cwd=folder)
    assert done.returncode == 0, done.stderr
    assert done.stderr == done.stdout == ""


def keep(folder, name):
    shown = build_dir() / "e2e-charts"
    shown.mkdir(exist_ok=True)
    shutil.copy(folder / name, shown / name)


def test_the_race_chart_has_its_size_both_lanes_and_a_scale_the_long_lap_did_not_set(folder):
    chart(folder, "--breite", "900", "--hoehe", "520", "-o", "rennen.png")
    keep(folder, "rennen.png")
    png = Png((folder / "rennen.png").read_bytes())
    assert (png.width, png.height) == (900, 520)
    # Below the heading (title, date, legend) only the plot has the lanes' colours.
    anna, bert = png.rows_with(LANE1, top=130), png.rows_with(LANE2, top=130)
    assert sum(anna.values()) > 300 and sum(bert.values()) > 300
    # Bert's laps of 0.8 to 1.2 s fill much of the plot's 330 rows; scaled to Anna's
    # 5-s lap they would lie within about 80.
    assert max(bert) - min(bert) > 150


@pytest.mark.parametrize("name, begins", [("rennen.svg", b"<?xml"), ("rennen.pdf", b"%PDF-"), ("RENNEN.PNG", b"\x89PNG\r\n\x1a\n")])
def test_the_format_follows_the_extension(folder, name, begins):
    chart(folder, "--rennen", "1", "-o", name)
    data = (folder / name).read_bytes()
    assert data.startswith(begins)
    if name.endswith(".svg"):
        assert b"<svg" in data and data.rstrip().endswith(b"</svg>")
    if name.endswith(".pdf"):
        assert data.rstrip().endswith(b"%%EOF")


def test_the_chart_of_a_name_shows_best_and_mean_lap(folder):
    chart(folder, "--name", "Anna", "-o", "anna.png")
    keep(folder, "anna.png")
    png = Png((folder / "anna.png").read_bytes())
    assert (png.width, png.height) == (1200, 700)
    assert png.rows_with(BEST, top=150) and png.rows_with(MEAN, top=150)


@pytest.mark.parametrize("status, message, args", [
    (2, "diagramm braucht -o DATEI (rundomat-auswertung diagramm --help zeigt die Aufrufe)", ["--rennen", "1"]),
    (2, "-o »rennen.jpg«: unbekannte Dateiart (erlaubt: eine Datei auf .png, .svg oder .pdf)", ["-o", "rennen.jpg"]),
    (2, "--breite »100«: zu klein (erlaubt: 320 bis 8000)", ["--breite", "100", "-o", "x.png"]),
    (2, "Rennen 2 gibt es nicht (Rennen 1 bis 1)", ["--rennen", "2", "-o", "x.png"]),
    (2, "--name »Zoe«: gibt es in den Dateien nicht (erlaubt: Anna, Bert)", ["--name", "Zoe", "-o", "x.png"]),
    (2, "--name zeigt alle Rennen eines Namens, --rennen ein Rennen: nur eines von beiden",
     ["--name", "Anna", "--rennen", "1", "-o", "x.png"]),
    (1, "Die Datei fehlt/x.png kann nicht geschrieben werden", ["-o", "fehlt/x.png"]),
])
def test_wrong_calls_and_unwritable_files(folder, status, message, args):
    done = auswertung("diagramm", *args, cwd=folder)
    assert (done.returncode, done.stderr) == (status, f"rundomat-auswertung: {message}\n")
    assert not (folder / "x.png").exists()

"""bericht, urkunden and xlsx on the logs of an evening of four drivers and
twelve races: the PDF read back with poppler's tools, the HTML in headless
Chromium and printed by it, the workbook read back with openpyxl, and the
logs unchanged by every command."""

import re
import subprocess
import zipfile

import openpyxl
import pytest

from harness.browser import Browser, chromium_path
from harness.lap_logs import table
from harness.programs import auswertung

DATE = "12-28-2026"
DRIVERS = ["Anna", "Bert", "Carla", "Dieter"]
# Every pair twice, the second time on swapped lanes, as the plan drives them.
HEATS = [(0, 1), (2, 3), (0, 2), (1, 3), (0, 3), (1, 2), (1, 0), (3, 2), (2, 0), (3, 1), (3, 0), (2, 1)]
LAPS = 20
EVENING = f"""titel = "Clubabend Dezember"
datum = 2026-12-28
fahrer = ["Anna", "Bert", "Carla", "Dieter"]
modus = "spurwechsel"
runden = {LAPS}
mindestrunde = 0.8

[[korrektur]]
rennen = 6
bahn = 2
runde = 11
aktion = "nachtragen"
grund = "Runde übersehen"
"""


def lap_times(race, lane):
    """Twenty laps between 9.2 and 11.4 s; race 4 has a double press on lane
    1, race 6 a missed lap on lane 2 (the lap of two, corrected in the file)."""
    laps = [round(9.2 + ((race * 7 + k * 13 + lane * 5) % 23) * 0.1, 3) for k in range(LAPS)]
    if race == 4 and lane == 1:
        laps[5:6] = [0.21, round(laps[5] - 0.21, 3)]
    if race == 6 and lane == 2:
        laps[10:12] = [round(laps[10] + laps[11], 3)]
    return laps


def write_evening(folder):
    f1 = f2 = b""
    for number, (a, b) in enumerate(HEATS, 1):
        time = f"{19 + (number - 1) // 6}:{(number - 1) % 6 * 9:02d}:00"
        f1 += table(DRIVERS[a], DATE, time, lap_times(number, 1))
        f2 += table(DRIVERS[b], DATE, time, lap_times(number, 2))
    (folder / "f1.rnd").write_bytes(f1)
    (folder / "f2.rnd").write_bytes(f2)
    (folder / "rennabend.toml").write_text(EVENING)
    return f1, f2


def run(*args, cwd):
    done = auswertung(*args, cwd=cwd)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    return done


def tool(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=True).stdout


def words(text):
    return " ".join(text.split())


def splits(laps):
    total, out = 0.0, []
    for lap in laps:
        total = round(total + lap, 3)
        out.append(total)
    return out


@pytest.fixture(name="evening")
def fixture_evening(tmp_path):
    logs = write_evening(tmp_path)
    yield tmp_path
    assert ((tmp_path / "f1.rnd").read_bytes(), (tmp_path / "f2.rnd").read_bytes()) == logs


def test_the_pdf_report_of_an_evening(evening):
    run("bericht", "-o", "bericht.pdf", cwd=evening)
    pdf = evening / "bericht.pdf"
    info = tool("pdfinfo", pdf)
    assert "Page size:       595.276 x 841.89 pts (A4)" in info
    # The title page, a page per race, the best laps with the drivers' lanes.
    assert re.search(r"^Pages: +14$", info, re.M), info
    assert "Title:           Clubabend Dezember" in info
    fonts = tool("pdffonts", pdf).splitlines()[2:]
    assert {line.split()[0].split("+")[1] for line in fonts} == {"DejaVuSans", "DejaVuSans-Bold"}
    assert all(line.split()[-5] == "yes" for line in fonts), fonts  # the column "emb"

    pages = tool("pdftotext", "-layout", pdf, "-").split("\f")
    title = words(pages[0])
    standings = tool("/bin/sh", "-c", f"cd {evening} && exec {auswertung_path()} wertung --json")
    for row in __import__("json").loads(standings):
        assert words(f"{row['platz']}. {row['name']} {row['rennen']} {row['siege']} {row['niederlagen']} "
                     f"{row['punkte']} {row['beste_runde']:.3f}") in title
    assert "Die 12 Rennen" in title
    for number, page in enumerate(pages[1:13], 1):
        a, b = HEATS[number - 1]
        assert f"Rennen {number}: {DRIVERS[a]} gegen {DRIVERS[b]}" in page
        assert f"Clubabend Dezember · 28.12.2026" in page and f"Seite {number + 1} von 14" in page
    # Race 1 whole: every lap with its time and split on both lanes, the
    # best of each marked.
    race = [line.split() for line in pages[1].splitlines() if re.match(r"^ +\d+ +\d+\.\d{3}", line)]
    first, second = lap_times(1, 1), lap_times(1, 2)
    assert [[row[0]] + [cell for cell in row[1:] if cell != "*"] for row in race] == [
        [str(n), f"{t1:.3f}", f"{s1:.3f}", f"{t2:.3f}", f"{s2:.3f}"]
        for n, (t1, s1, t2, s2) in enumerate(zip(first, splits(first), second, splits(second)), 1)]
    assert sum(row.count("*") for row in race) == 2
    # The missed lap of race 6 is marked as estimated, the double press of race 4 as taken in.
    assert "n: nachgetragen, geschätzt." in pages[6] and "d: mit der Zeit eines Doppeldrucks." in pages[4]
    # Race 4's chart marks that lap and says so in its legend; no other chart does.
    assert [n for n, page in enumerate(pages[1:13], 1) if "mit Doppeldruck" in page] == [4]
    assert "Rennen 6, Bahn 2 (Carla): Runde 11 nachgetragen (Runde übersehen)" in words(pages[13])
    for heading in ["Die besten Runden", "Korrekturen", "Fahrer und Bahnen"]:
        assert heading in pages[13]
    for driver in DRIVERS:
        assert driver in pages[13]


def test_the_report_chart_marks_a_double_press_only_under_a_shortest_lap(tmp_path):
    (tmp_path / "f1.rnd").write_bytes(table("Anna", "03-05-2024", "12:00:00", [2.0, 0.148, 1.852, 2.1]))
    (tmp_path / "f2.rnd").write_bytes(table("Bert", "03-05-2024", "12:00:01", [2.5, 2.5]))
    for options, marked in ((["--mindestrunde", "0.5"], True), ([], False)):
        run("bericht", *options, "-o", "bericht.pdf", cwd=tmp_path)
        page = tool("pdftotext", "-f", "2", "-l", "2", tmp_path / "bericht.pdf", "-")
        assert "Rennen 1: Anna gegen Bert" in page
        assert ("mit Doppeldruck" in page) == marked, options


def auswertung_path():
    from harness.programs import program
    return program("rundomat-auswertung")


def grey_share(png):
    """The share of a page's pixels that are white paper, from a PGM."""
    data = png.read_bytes()
    header = data.split(b"\n", 3)
    width, height = map(int, header[1].split())
    pixels = header[3]
    return sum(1 for p in pixels if p > 245) / (width * height)


def test_a_page_rendered_on_white_paper(evening, tmp_path_factory):
    run("bericht", "--rennen", "1", "-o", "eins.pdf", cwd=evening)
    out = tmp_path_factory.mktemp("png")
    subprocess.run(["pdftoppm", "-r", "60", "-gray", "-f", "2", "-l", "2", evening / "eins.pdf", out / "page"],
                   check=True)
    (page,) = out.iterdir()
    assert grey_share(page) > 0.8  # white paper with dark text, not the board's black


def test_the_html_report_in_chromium(evening, tmp_path_factory):
    run("bericht", "-o", "bericht.html", cwd=evening)
    html = (evening / "bericht.html").read_text()
    assert "http" not in html.replace('xmlns="http://www.w3.org/2000/svg"', "").replace(
        'xmlns:xlink="http://www.w3.org/1999/xlink"', "")
    assert html.count("<svg") == 12
    browser = Browser((evening / "bericht.html").as_uri())
    try:
        # Nothing loaded from anywhere: no resource at all besides the page.
        assert browser.evaluate("performance.getEntriesByType('resource').length") == 0
        assert browser.evaluate("document.querySelectorAll('[src], link, script').length") == 0
        # On a phone the page is as wide as the screen; wide tables scroll in their own box.
        browser.command("Emulation.setDeviceMetricsOverride",
                        {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        assert browser.evaluate("document.documentElement.scrollWidth") == 390
        assert browser.evaluate("Math.min(...[...document.querySelectorAll('td, p')]"
                                ".map(e => parseFloat(getComputedStyle(e).fontSize)))") >= 12
    finally:
        browser.close()

    printed = tmp_path_factory.mktemp("print") / "bericht.pdf"
    subprocess.run([chromium_path(), "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    f"--print-to-pdf={printed}", (evening / "bericht.html").as_uri()],
                   check=True, capture_output=True, timeout=120)
    assert "Page size:       594.96 x 841.92 pts (A4)" in tool("pdfinfo", printed)
    pages = [words(page) for page in tool("pdftotext", "-layout", printed, "-").split("\f")]
    # Every race's tables whole on one page: each lap row and each figure.
    for number in range(1, 13):
        (page,) = [p for p in pages if f"Rennen {number}: " in p and "Zwischenzeit" in p]
        first, second = lap_times(number, 1), lap_times(number, 2)
        if number not in (4, 6):
            for n, (s1, s2) in enumerate(zip(splits(first), splits(second)), 1):
                assert re.search(rf"\b{n} \d+\.\d{{3}}( \*)? {s1:.3f} \d+\.\d{{3}}( \*)? {s2:.3f}\b", page), (number, n)
        for figure in ["Gezählte Runden", "Median", "Gleichmäßigkeit", "Beste drei am Stück", "Schnitt der drei besten"]:
            assert figure in page


def test_diplomas_of_the_evening(evening):
    run("urkunden", "-o", "urkunden.pdf", cwd=evening)
    info = tool("pdfinfo", evening / "urkunden.pdf")
    assert "Page size:       841.89 x 595.276 pts (A4)" in info and re.search(r"^Pages: +4$", info, re.M)
    import json
    standings = json.loads(run("wertung", "--json", cwd=evening).stdout)
    pages = [words(p) for p in tool("pdftotext", evening / "urkunden.pdf", "-").split("\f")[:4]]
    for row, page in zip(standings, pages):
        assert page == words(f"URKUNDE Clubabend Dezember am 28.12.2026 {row['platz']}. Platz {row['name']} "
                             f"{row['punkte']} Punkte · {row['rennen']} Rennen, {row['siege']} "
                             f"{'Sieg' if row['siege'] == 1 else 'Siege'} "
                             f"Beste Runde: {row['beste_runde']:.3f} s Rennleitung")


def test_diplomas_from_a_club_template_with_the_fields_escaped(tmp_path):
    name = 'Tom & "Jerry" <3'
    (tmp_path / "f1.rnd").write_bytes(table(name, DATE, "19:00:00", [10.0, 9.5, 9.8]))
    (tmp_path / "f2.rnd").write_bytes(table("Zoë", DATE, "19:00:00", [10.2, 9.9, 10.1]))
    (tmp_path / "rennabend.toml").write_text(
        f'titel = "Abend <1>"\ndatum = 2026-12-28\nfahrer = ["{name.replace(chr(34), chr(92) + chr(34))}", "Zoë"]\n'
        'runden = 3\n')
    (tmp_path / "vorlage.svg").write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" width="297mm" height="210mm" viewBox="0 0 297 210">'
        '<text x="20" y="40" font-family="DejaVu Sans" font-size="12">{platz} {name}</text>'
        '<text x="20" y="80" font-family="DejaVu Sans" font-size="8">{titel} {datum} {beste_runde} {ergebnis} '
        '{rennen}</text></svg>')
    run("urkunden", "--vorlage", "vorlage.svg", "-o", "u.pdf", cwd=tmp_path)
    pages = [words(p) for p in tool("pdftotext", tmp_path / "u.pdf", "-").split("\f")[:2]]
    assert pages == [f"1. {name} Abend <1> 28.12.2026 9.500 s 2 Punkte 1 Rennen, 1 Sieg",
                     "2. Zoë Abend <1> 28.12.2026 9.900 s 0 Punkte 1 Rennen, 0 Siege"]


def test_the_workbook_of_an_evening(evening):
    run("xlsx", "-o", "abend.xlsx", cwd=evening)
    book = openpyxl.load_workbook(evening / "abend.xlsx")
    assert book.sheetnames == ["Wertung", "Rennen", "Runden", "Bestzeiten"]
    for sheet in book:
        assert sheet.freeze_panes == "A2"
        assert sheet.auto_filter.ref == f"A1:{openpyxl.utils.get_column_letter(sheet.max_column)}{sheet.max_row}"
        assert all(cell.font.b for cell in sheet[1])
    laps = book["Runden"]
    assert [c.value for c in laps[1]] == ["Rennen", "Datum", "Bahn", "Name", "Runde", "Rundenzeit", "Zwischenzeit",
                                          "Beste", "Markierung"]
    race1 = [row for row in laps.iter_rows(min_row=2, values_only=True) if row[0] == 1]
    expected = [(1, lane, DRIVERS[HEATS[0][lane - 1]], n, t, s)
                for lane in (1, 2) for n, (t, s) in enumerate(zip(lap_times(1, lane), splits(lap_times(1, lane))), 1)]
    assert [(r[0], r[2], r[3], r[4], r[5], r[6]) for r in race1] == expected
    row = laps[2]
    assert (row[1].is_date, row[1].number_format, row[5].data_type, row[5].number_format) == (
        True, "dd.mm.yyyy hh:mm:ss", "n", "0.000")
    assert row[1].value.isoformat() == "2026-12-28T19:00:00"
    standings = [r for r in book["Wertung"].iter_rows(min_row=2, values_only=True)]
    assert [r[1] for r in standings] == [r["name"] for r in __import__("json").loads(
        run("wertung", "--json", cwd=evening).stdout)]
    # The columns fit their widest cell.
    assert book["Runden"].column_dimensions["B"].width >= 19


HOSTILE = ["=1+1", "+49 170", "-5", "@SUMME(A1)", "=HYPERLINK(\"x\")", "<b>&amp;", "'quoted'", "Zoë ½", " x ", "0012"]


def test_hostile_names_are_text_cells(tmp_path):
    f1 = f2 = b""
    for number, name in enumerate(HOSTILE):
        f1 += table(name, DATE, f"19:{number:02d}:00", [10.0 + number / 10, 9.5])
        f2 += table("Bert", DATE, f"19:{number:02d}:00", [10.4, 9.9])
    (tmp_path / "f1.rnd").write_bytes(f1)
    (tmp_path / "f2.rnd").write_bytes(f2)
    run("xlsx", "-o", "namen.xlsx", cwd=tmp_path)
    book = openpyxl.load_workbook(tmp_path / "namen.xlsx")
    assert book.sheetnames == ["Rennen", "Runden", "Bestzeiten"]  # no evening file: no standings
    names = [(c.value, c.data_type) for c in book["Rennen"]["C"][1:]]
    assert names == [(name, "s") for name in HOSTILE]
    assert {(c.value, c.data_type) for c in book["Runden"]["D"][1:]} == {(n, "s") for n in HOSTILE + ["Bert"]}
    with zipfile.ZipFile(tmp_path / "namen.xlsx") as z:
        sheets = [z.read(n).decode() for n in z.namelist() if n.startswith("xl/worksheets/")]
    assert not any("<f>" in s or "<f " in s for s in sheets)


@pytest.mark.parametrize("args, status, message", [
    (["bericht", "-o", "x.txt"], 2, "-o »x.txt«: unbekannte Dateiart (erlaubt: eine Datei auf .pdf oder .html)"),
    (["bericht", "--alle", "--rennen", "2", "-o", "x.pdf"], 2, "--rennen und --alle: nur eines von beiden"),
    (["bericht", "-o", "log.pdf"], 2,
     "-o »log.pdf«: ist das Rundenprotokoll f1.rnd, das nie geschrieben wird (erlaubt: eine Datei, die kein "
     "Rundenprotokoll ist)"),
    (["xlsx", "-o", "x.xls"], 2, "-o »x.xls«: unbekannte Dateiart (erlaubt: eine Datei auf .xlsx)"),
    (["xlsx", "-o", "fehlt/x.xlsx"], 1, "Die Datei fehlt/x.xlsx kann nicht geschrieben werden"),
    (["bericht", "-o", "fehlt/x.pdf"], 1, "Die Datei fehlt/x.pdf kann nicht geschrieben werden"),
    (["bericht", "-o", "fehlt/x.html"], 1, "Die Datei fehlt/x.html kann nicht geschrieben werden\n"),
    (["urkunden", "-o", "fehlt/u.pdf"], 1, "Die Datei fehlt/u.pdf kann nicht geschrieben werden\n"),
    (["urkunden", "--vorlage", "kaputt.svg", "-o", "u.pdf"], 1, "Die Vorlage ist kein lesbares SVG"),
])
def test_wrong_calls(evening, args, status, message):
    (evening / "kaputt.svg").write_text("<svg")
    (evening / "log.pdf").symlink_to("f1.rnd")
    done = auswertung(*args, cwd=evening)
    assert (done.returncode, done.stdout) == (status, "")
    assert done.stderr.startswith(f"rundomat-auswertung: {message}"), done.stderr
    assert not [p.name for p in evening.iterdir()
                if p.name.startswith(".") or (p.suffix in (".pdf", ".xlsx") and not p.is_symlink())]


def test_diplomas_need_an_evening(tmp_path):
    write_evening(tmp_path)
    (tmp_path / "rennabend.toml").unlink()
    done = auswertung("urkunden", "-o", "u.pdf", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, "")
    assert "rennabend.toml" in done.stderr

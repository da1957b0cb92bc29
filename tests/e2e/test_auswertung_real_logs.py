"""rundomat-auswertung reads back the lap logs that the real rundomat2 writes
in a scripted race on the terminal platform: every lap time and split in
csv is the row of the log, and liste and json give the races, names and best
laps that the logs hold."""

import csv
import io
import json
import re
import statistics

import pytest

from harness import race
from harness.lap_logs import ROW_FIELDS as ROW, TITLE_END, TITLE_START
from harness.programs import auswertung, program

NAMES = ("Jörg Ü", "Zoë ─┐│")
BEST = re.compile(r"^│beste Rundenzeit: (.+)     │$")


def read_log(path):
    """The tables of a lap log as the test reads them itself: name, rows as
    (lap, lap time, split) texts, best lap text."""
    tables = []
    for line in path.read_bytes().decode("cp437").split("\r\n"):
        if line.startswith(TITLE_START) and line.endswith(TITLE_END):
            tables.append({"name": line[len(TITLE_START):-len(TITLE_END)], "rows": [], "best": None})
        elif m := ROW.match(line):
            tables[-1]["rows"].append(tuple(field.strip() for field in m.groups()))
        elif m := BEST.match(line):
            tables[-1]["best"] = m.group(1).strip()
    return tables


@pytest.fixture(scope="module")
def logs(tmp_path_factory):
    """Three races of rundomat2: laps of both at gaps read off the race clock,
    a race left with "n" before its start, and one of participant 1 alone."""
    from harness.terminal import Terminal

    folder = tmp_path_factory.mktemp("race")
    term = Terminal([program("rundomat2")], cwd=folder)
    try:
        race.answer_dialogue(term, NAMES)
        race.start_race(term)
        during = None
        for at, key in ((0.4, "g"), (0.7, "G"), (1.2, "g"), (1.5, "g"), (1.9, "G"), (2.6, "g"), (2.8, "G")):
            race.wait_race_clock(term, at)
            race.lap(term, key)
            if during is None and at >= 1.5:
                # Read while the race program holds the logs open and locked.
                during = {command: auswertung(command, folder) for command in ("liste", "csv")}
        race.finish(term, again=True)
        term.type("n")
        term.wait_for(lambda: race.log_tables(folder / "f1.rnd") == 3, "the third table in f1.rnd", poll=0.02)
        race.start_race(term)
        for at in (0.3, 0.9):
            race.wait_race_clock(term, at)
            race.lap(term, "g")
        race.finish(term, again=False)
        assert term.wait_exit() == 0
    finally:
        term.close()
    return folder, [read_log(folder / "f1.rnd"), read_log(folder / "f2.rnd")], during


def run(folder, *args):
    """The command on the folder; it must leave both logs as they were, byte
    for byte."""
    logs = {name: (folder / name).read_bytes() for name in ("f1.rnd", "f2.rnd")}
    done = auswertung(*args, folder)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""
    assert {name: (folder / name).read_bytes() for name in logs} == logs, args
    return done.stdout


def test_the_race_wrote_what_the_test_scripted(logs):
    _, lanes, _ = logs
    assert [len(t["rows"]) for t in lanes[0]] == [4, 0, 2]
    assert [len(t["rows"]) for t in lanes[1]] == [3, 0, 0]
    assert {t["name"] for t in lanes[0]} == {NAMES[0]}
    assert {t["name"] for t in lanes[1]} == {NAMES[1]}


def test_csv_lap_times_and_splits_are_the_rows_of_the_logs(logs):
    folder, lanes, _ = logs
    records = list(csv.DictReader(io.StringIO(run(folder, "csv"), newline="")))
    expected = [(str(n), str(lane + 1), table["name"], *row)
                for lane in (0, 1) for n, table in enumerate(lanes[lane], 1) for row in table["rows"]]
    got = [(r["rennen"], r["bahn"], r["name"], r["runde"], r["rundenzeit"], r["zwischenzeit"]) for r in records]
    assert sorted(got) == sorted(expected)
    assert len({r["datum"] for r in records}) == 2  # races 1 and 3 have laps
    semicolon = list(csv.reader(io.StringIO(run(folder, "csv", "--semikolon", "--rennen", "1"), newline=""),
                                delimiter=";"))
    assert semicolon[1][5] == lanes[0][0]["rows"][0][1].replace(".", ",")


def best_text(best):
    return "–" if best.startswith("%") else best


def test_liste_has_every_race_with_its_names_and_best_laps(logs):
    folder, lanes, _ = logs
    lines = run(folder, "liste").splitlines()
    assert len(lines) == 1 + 3
    for n, line in enumerate(lines[1:], 1):
        first, second = lanes[0][n - 1], lanes[1][n - 1]
        assert line.split()[0] == str(n)
        assert first["name"] in line and second["name"] in line
        bests = re.findall(r"\s(\d+\.\d{3}|–)\s", line)
        assert best_text(first["best"]) in bests and best_text(second["best"]) in bests
        assert "abgebrochen" not in line


def test_json_has_every_race_with_its_names_and_best_laps(logs):
    folder, lanes, _ = logs
    races = json.loads(run(folder, "json", "--je-rennen"))
    assert [r["rennen"] for r in races] == [1, 2, 3]
    for r in races:
        for lane in (0, 1):
            table = lanes[lane][r["rennen"] - 1]
            entry = r[f"bahn{lane + 1}"]
            assert entry["name"] == table["name"]
            assert entry["runden"] == len(table["rows"])
            assert entry["beste"] == (None if table["best"].startswith("%") else float(table["best"]))
        laps = [len(lanes[lane][r["rennen"] - 1]["rows"]) for lane in (0, 1)]
        # Race 2 was left before its start: nobody leads it.
        assert r["vorn"] == (None if laps == [0, 0] else 1 if laps[0] > laps[1] else 2)
    laps = json.loads(run(folder, "json"))
    assert len(laps) == sum(len(t["rows"]) for lane in lanes for t in lane)


def test_runden_marks_the_best_lap_of_each_lane(logs):
    folder, lanes, _ = logs
    lines = run(folder, "runden", "--rennen", "1").splitlines()
    header, rows = lines[2], lines[3:-4]
    assert len(rows) == max(len(lanes[0][0]["rows"]), len(lanes[1][0]["rows"]))
    # Each lane's mark stands right of its lap-time column, on the first row
    # with the best time and on no other.
    ends = [m.end() for m in re.finditer("Rundenzeit", header)]
    assert len(ends) == 2, header
    for lane, end in enumerate(ends):
        logged = lanes[lane][0]
        first_best = [lap_time for _, lap_time, _ in logged["rows"]].index(logged["best"])
        marked = [i for i, row in enumerate(rows) if row[end:end + 2] == " *"]
        assert marked == [first_best], (lane, rows)
        # The median and the spread of the race program's own laps, worked out here.
        times = [float(lap_time) for _, lap_time, _ in logged["rows"]]
        expected = (f"Bahn {lane + 1}: Median {statistics.median(times):.3f} s, "
                    f"Gleichmäßigkeit {statistics.pstdev(times):.3f} s (über {len(times)} Runden)")
        assert lines[-3 + lane].startswith(expected), lines[-3 + lane]


def test_logs_read_during_the_race_hold_the_laps_counted_so_far(logs):
    _, lanes, during = logs
    for done in during.values():
        assert (done.returncode, done.stderr) == (0, "")
    listed = during["liste"].stdout.splitlines()
    assert len(listed) == 2 and listed[1].endswith("abgebrochen")
    records = list(csv.DictReader(io.StringIO(during["csv"].stdout, newline="")))
    got = [(r["bahn"], r["runde"], r["rundenzeit"], r["zwischenzeit"]) for r in records]
    expected = [("1", *row) for row in lanes[0][0]["rows"][:3]] + [("2", *row) for row in lanes[1][0]["rows"][:1]]
    assert got == expected


def test_no_command_changes_the_logs(logs, tmp_path):
    folder = logs[0]
    for args in (["liste"], ["runden", "--rennen", "1"], ["csv", "--je-rennen"], ["json"], ["bestzeiten"],
                 ["diagramm", "-o", tmp_path / "rennen.png"], ["csv", "--mindestrunde", "0.5"],
                 ["bestzeiten", "--mindestrunde", "0.5"]):
        run(folder, *args)

"""rundomat-auswertung as a user calls it, on log files made for each case:
the output of each command, its options, the exit statuses 0, 1 and 2, and
the messages on stderr."""

import csv
import fcntl
import io
import json
import os
import re
import subprocess

import pytest

from harness import race
from harness.lap_logs import TITLE_END, TITLE_START, lap_row, table
from harness.programs import auswertung, program


@pytest.fixture
def folder(tmp_path):
    """Two races: a whole one, and one cut off after the header lines (the
    program was killed)."""
    (tmp_path / "f1.rnd").write_bytes(table("Anna", "03-05-2024", "12:00:00", [12.34, 11.91, 12.5])
                                      + table("Anna", "03-05-2024", "12:10:00", [10.0], summary=False))
    (tmp_path / "f2.rnd").write_bytes(table('Bert, "B";', "03-05-2024", "12:00:01", [11.0, 12.0])
                                      + table('Bert, "B";', "03-05-2024", "12:10:01", [], summary=False))
    return tmp_path


def test_liste_is_the_default_and_reads_the_current_folder(folder):
    expected = (
        "Nr  Datum                Bahn 1  Runden   Beste  Mittel  Bahn 2      Runden   Beste  Mittel  Vorn\n"
        ' 1  05.03.2024 12:00:00  Anna         3  11.910  12.250  Bert, "B";       2  11.000  11.500  Anna\n'
        ' 2  05.03.2024 12:10:00  Anna         1  10.000  10.000  Bert, "B";       0       –       –  Anna'
        "  abgebrochen\n")
    assert auswertung(cwd=folder).stdout == expected
    assert auswertung("liste", folder).stdout == expected
    assert auswertung("--f1", folder / "f1.rnd", "--f2", folder / "f2.rnd", "liste", "/nirgends").stdout == expected


def test_runden_shows_both_lanes_side_by_side(folder):
    done = auswertung("runden", "--rennen", "1", folder)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.splitlines() == [
        "Rennen 1 vom 05.03.2024 12:00:00",
        "       Bahn 1: Anna                  Bahn 2: Bert, \"B\";",
        "Runde    Rundenzeit    Zwischenzeit    Rundenzeit    Zwischenzeit       Abstand",
        "    1        12.340          12.340        11.000 *        11.000        -1.340",
        "    2        11.910 *        24.250        12.000          23.000        -1.250",
        "    3        12.500          36.750",
        "*: beste Runde. Abstand: Zwischenzeit von Bahn 2 minus Zwischenzeit von Bahn 1 in Sekunden.",
    ]
    last = auswertung("runden", folder).stdout.splitlines()
    assert last[0] == "Rennen 2 vom 05.03.2024 12:10:00 (abgebrochen)"
    assert last[3] == "    1        10.000 *        10.000"


def test_csv_after_rfc_4180_and_with_semicolons(folder):
    done = auswertung("csv", folder)
    assert done.stdout.startswith("rennen,datum,bahn,name,runde,rundenzeit,zwischenzeit\r\n"
                                  "1,2024-03-05T12:00:00,1,Anna,1,12.340,12.340\r\n")
    assert '\r\n1,2024-03-05T12:00:00,2,"Bert, ""B"";",2,12.000,23.000\r\n' in done.stdout
    records = list(csv.reader(io.StringIO(done.stdout, newline="")))
    assert len(records) == 1 + 6
    assert records[4][3] == 'Bert, "B";'

    semicolon = auswertung("csv", "--semikolon", "--je-rennen", folder).stdout
    assert semicolon.split("\r\n") == [
        "rennen;datum;name_1;runden_1;beste_1;mittel_1;name_2;runden_2;beste_2;mittel_2;vorn;abgebrochen",
        '1;2024-03-05T12:00:00;Anna;3;11,910;12,250;"Bert, ""B"";";2;11,000;11,500;1;nein',
        '2;2024-03-05T12:10:00;Anna;1;10,000;10,000;"Bert, ""B"";";0;;;1;ja',
        "",
    ]
    one = list(csv.reader(io.StringIO(auswertung("csv", "--rennen", "2", folder).stdout, newline="")))
    assert one[1:] == [["2", "2024-03-05T12:10:00", "1", "Anna", "1", "10.000", "10.000"]]


def test_json_per_lap_and_per_race(folder):
    laps = json.loads(auswertung("json", "--rennen", "1", folder).stdout)
    assert laps[0] == {"rennen": 1, "datum": "2024-03-05T12:00:00", "bahn": 1, "name": "Anna", "runde": 1,
                       "rundenzeit": 12.34, "zwischenzeit": 12.34}
    assert [(r["bahn"], r["runde"]) for r in laps] == [(1, 1), (1, 2), (1, 3), (2, 1), (2, 2)]
    races = json.loads(auswertung("json", "--je-rennen", folder).stdout)
    assert races[1] == {"rennen": 2, "datum": "2024-03-05T12:10:00",
                        "bahn1": {"name": "Anna", "runden": 1, "beste": 10.0, "mittel": 10.0, "abgebrochen": True},
                        "bahn2": {"name": 'Bert, "B";', "runden": 0, "beste": None, "mittel": None,
                                  "abgebrochen": True},
                        "vorn": 1, "abgebrochen": True}


def test_bestzeiten_per_name_sorted_by_best_lap(folder):
    (folder / "f2.rnd").write_bytes(table("Anna", "03-05-2024", "12:00:01", [11.5])
                                    + table("Cem", "03-05-2024", "12:10:01", [9.0]))
    assert auswertung("bestzeiten", folder).stdout.splitlines() == [
        "Name  Rennen  Runden  Beste Runde  am                   in Rennen  Bestes Mittel",
        "Cem        1       1        9.000  05.03.2024 12:10:00          2          9.000",
        "Anna       2       5       10.000  05.03.2024 12:10:00          2         10.000",
    ]


def test_names_in_code_page_437_come_out_as_utf8(tmp_path):
    name = "Jörg─┐│ ß".encode("cp437") + b"\x01"
    title = TITLE_START.encode("cp437") + name + TITLE_END.encode("cp437") + b"\r\n"
    whole = table("X", "03-05-2024", "12:00:00", [5.0])
    (tmp_path / "f1.rnd").write_bytes(title + whole[whole.index(b"\r\n") + 2:])
    (tmp_path / "f2.rnd").write_bytes(b"")
    records = json.loads(auswertung("json", tmp_path).stdout)
    assert records[0]["name"] == "Jörg─┐│ ß☺"
    assert "Jörg─┐│ ß☺" in auswertung("liste", tmp_path).stdout


def test_stray_lines_are_reported_with_file_and_line_and_the_rest_is_read(folder):
    lines = (folder / "f1.rnd").read_bytes().split(b"\r\n")
    lines.insert(5, b"Notiz")
    lines.insert(0, lap_row(1, 1.0, 1.0).encode("cp437"))
    (folder / "f1.rnd").write_bytes(b"\r\n".join(lines))
    done = auswertung(cwd=folder)
    assert done.returncode == 0
    assert done.stderr == ("f1.rnd:1: Zeile gehört zu keiner Tabelle, übersprungen\n"
                           "f1.rnd:7: unbekannte Zeile, übersprungen\n")
    assert len(done.stdout.splitlines()) == 3
    other = auswertung("csv", folder)
    assert other.stderr.startswith(f"{folder / 'f1.rnd'}:1: ")


def test_many_stray_lines_are_told_by_their_number(tmp_path):
    (tmp_path / "f1.rnd").write_bytes(b"x\r\n" * 1000)
    (tmp_path / "f2.rnd").write_bytes(b"")
    done = auswertung(cwd=tmp_path)
    assert done.returncode == 0
    assert done.stderr.splitlines()[20:] == ["f1.rnd: 980 weitere Zeilen übersprungen"]
    assert done.stdout == "Keine Rennen in den Dateien.\n"


def test_logs_locked_by_a_running_race_are_read(folder):
    with open(folder / "f1.rnd", "r+b") as held:
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        done = auswertung(cwd=folder)
    assert done.returncode == 0 and "Anna" in done.stdout


@pytest.mark.parametrize("make, message", [
    (lambda p: None, "f1.rnd: Datei nicht gefunden"),
    (lambda p: p.mkdir(), "f1.rnd: ist ein Ordner"),
    (lambda p: os.mkfifo(p), "f1.rnd: keine gewöhnliche Datei"),
    (lambda p: os.symlink("/dev/zero", p), "f1.rnd: keine gewöhnliche Datei"),
])
def test_a_log_that_cannot_be_read_ends_with_status_1(tmp_path, make, message):
    make(tmp_path / "f1.rnd")
    (tmp_path / "f2.rnd").write_bytes(b"")
    done = auswertung(cwd=tmp_path, timeout=10)
    assert (done.returncode, done.stdout) == (1, "")
    assert done.stderr == f"rundomat-auswertung: {message}\n"


def test_output_that_cannot_be_written_ends_with_status_1(folder):
    with open("/dev/full", "w") as full:
        done = subprocess.run([program("rundomat-auswertung"), "csv", folder], stdout=full, stderr=subprocess.PIPE,
                              text=True, timeout=10)
    assert done.returncode == 1
    assert done.stderr == "rundomat-auswertung: die Ausgabe lässt sich nicht schreiben\n"


@pytest.mark.parametrize("args, message", [
    (["--rennen", "1"], "unerwartetes Argument"),
    (["runden", "--rennen", "0"], "ungültiger Wert einer Option"),
    (["runden", "--rennen", "zwei"], "ungültiger Wert einer Option"),
    (["runden", "--rennen"], "einer Option fehlt ihr Wert"),
    (["csv", "--semikolon", "--komma"], "unerwartetes Argument"),
    (["liste", "a", "b"], "unerwartetes Argument"),
])
def test_a_wrong_call_ends_with_status_2(folder, args, message):
    done = auswertung(*args, cwd=folder)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr.startswith(f"rundomat-auswertung: {message}")
    assert done.stderr.endswith("(rundomat-auswertung --help zeigt die Aufrufe)\n")


def test_a_race_the_logs_do_not_have_is_a_wrong_call(folder):
    done = auswertung("runden", "--rennen", "3", folder)
    assert (done.returncode, done.stderr) == (2, "rundomat-auswertung: Rennen 3 gibt es nicht (Rennen 1 bis 2)\n")


def test_help_and_version(folder):
    version = auswertung("--version")
    assert (version.returncode, version.stdout) == (0, "rundomat-auswertung 1.0.0\n")
    helped = auswertung("--help")
    assert helped.returncode == 0
    assert helped.stdout.splitlines()[1] == "Aufruf: rundomat-auswertung [OPTIONEN] [BEFEHL] [ORDNER]"
    for command in ("liste", "runden", "csv", "json", "bestzeiten"):
        assert f"\n  {command} " in helped.stdout
        sub = auswertung(command, "--help")
        assert sub.returncode == 0 and f"Aufruf: rundomat-auswertung {command}" in sub.stdout
    assert "--semikolon" in auswertung("csv", "--help").stdout


def test_liste_shortens_long_names(tmp_path):
    (tmp_path / "f1.rnd").write_bytes(table("Ä" * 30, "03-05-2024", "12:00:00", [5.0]))
    (tmp_path / "f2.rnd").write_bytes(table("Bert", "03-05-2024", "12:00:00", []))
    row = auswertung(cwd=tmp_path).stdout.splitlines()[1]
    assert "  " + "Ä" * 19 + "…  " in row and "Ä" * 20 not in row
    assert json.loads(auswertung("json", tmp_path).stdout)[0]["name"] == "Ä" * 30


def test_numbers_in_the_exponent_form_are_marked_as_rounded(tmp_path):
    lines = table("Anna", "03-05-2024", "12:00:00", [5.0]).split(b"\r\n")
    lines[4] = "│% 10E+06         5.000   %1000005.000│".encode("cp437")
    (tmp_path / "f1.rnd").write_bytes(b"\r\n".join(lines))
    (tmp_path / "f2.rnd").write_bytes(b"")
    assert "  ≈10000000  " in auswertung("liste", tmp_path).stdout
    assert auswertung("runden", tmp_path).stdout.splitlines()[3].startswith("≈10000000         5.000 *")
    assert json.loads(auswertung("json", tmp_path).stdout)[0]["runde"] == 10000000


def test_a_race_without_laps_is_listed_with_both_names(race_program, tmp_path):
    term = race_program()
    race.answer_dialogue(term, ("Ana", "Ben"))
    term.type("b")
    term.wait_text(race.FAREWELL_WORD)
    term.type(race.PAUSE_KEY)
    assert term.wait_exit() == 0
    row = auswertung(cwd=tmp_path).stdout.splitlines()[1].split()
    assert re.fullmatch(r"\d\d\.\d\d\.\d{4}", row[1]) and re.fullmatch(r"\d\d:\d\d:\d\d", row[2])
    assert row[:1] + row[3:] == ["1", "Ana", "0", "–", "–", "Ben", "0", "–", "–", "Ben"]

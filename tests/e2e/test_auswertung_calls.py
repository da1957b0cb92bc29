"""rundomat-auswertung as a user calls it, on log files made for each case:
the output of each command, its options, the exit statuses 0, 1 and 2, and
the messages on stderr."""

import csv
import fcntl
import io
import json
import os
import re
import resource
import signal
import subprocess

import pytest

from harness import race
from harness.lap_logs import TITLE_END, TITLE_START, lap_row, table
from harness.namespaces import tool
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
        # Worked out by hand: Anna's laps deviate by 0.09, -0.34 and 0.25 from their mean of 12.25.
        "Bahn 1: Median 12.340 s, Gleichmäßigkeit 0.249 s (über 3 Runden), beste drei am Stück 36.750 s "
        "(Runden 1 bis 3), Schnitt der drei besten 12.250 s",
        "Bahn 2: Median 11.500 s, Gleichmäßigkeit 0.500 s (über 2 Runden)",
        "Median und Gleichmäßigkeit (Standardabweichung) über die gezählten Runden, lange Runden eingeschlossen.",
    ]
    last = auswertung("runden", folder).stdout.splitlines()
    assert last[0] == "Rennen 2 vom 05.03.2024 12:10:00 (abgebrochen)"
    assert last[3] == "    1        10.000 *        10.000"


def test_csv_after_rfc_4180_and_with_semicolons(folder):
    done = auswertung("csv", folder)
    assert done.stdout.startswith("rennen,datum,bahn,name,runde,rundenzeit,zwischenzeit,uebersprungen\r\n"
                                  "1,2024-03-05T12:00:00,1,Anna,1,12.340,12.340,0\r\n")
    assert '\r\n1,2024-03-05T12:00:00,2,"Bert, ""B"";",2,12.000,23.000,0\r\n' in done.stdout
    records = list(csv.reader(io.StringIO(done.stdout, newline="")))
    assert len(records) == 1 + 6
    assert records[4][3] == 'Bert, "B";'

    assert not done.stdout.startswith("\ufeff")
    # A spreadsheet in a German locale reads the umlauts of the semicolon form
    # by its byte order mark.
    semicolon = auswertung("csv", "--semikolon", "--je-rennen", folder).stdout
    assert semicolon.split("\r\n") == [
        "\ufeffrennen;datum;name_1;runden_1;beste_1;mittel_1;name_2;runden_2;beste_2;mittel_2;vorn;abgebrochen;"
        "uebersprungen",
        '1;2024-03-05T12:00:00;Anna;3;11,910;12,250;"Bert, ""B"";";2;11,000;11,500;1;nein;0',
        '2;2024-03-05T12:10:00;Anna;1;10,000;10,000;"Bert, ""B"";";0;;;1;ja;0',
        "",
    ]
    one = list(csv.reader(io.StringIO(auswertung("csv", "--rennen", "2", folder).stdout, newline="")))
    assert one[1:] == [["2", "2024-03-05T12:10:00", "1", "Anna", "1", "10.000", "10.000", "0"]]


def test_json_per_lap_and_per_race(folder):
    laps = json.loads(auswertung("json", "--rennen", "1", folder).stdout)
    assert laps[0] == {"rennen": 1, "datum": "2024-03-05T12:00:00", "bahn": 1, "name": "Anna", "runde": 1,
                       "rundenzeit": 12.34, "zwischenzeit": 12.34, "uebersprungen": 0}
    assert [(r["bahn"], r["runde"]) for r in laps] == [(1, 1), (1, 2), (1, 3), (2, 1), (2, 2)]
    races = json.loads(auswertung("json", "--je-rennen", folder).stdout)
    assert races[1] == {"rennen": 2, "datum": "2024-03-05T12:10:00",
                        "bahn1": {"name": "Anna", "runden": 1, "beste": 10.0, "mittel": 10.0, "median": 10.0,
                                  "streuung": 0.0, "beste_drei_am_stueck": None, "schnitt_drei_beste": None,
                                  "statistik_runden": 1, "abgebrochen": True},
                        "bahn2": {"name": 'Bert, "B";', "runden": 0, "beste": None, "mittel": None, "median": None,
                                  "streuung": None, "beste_drei_am_stueck": None, "schnitt_drei_beste": None,
                                  "statistik_runden": 0, "abgebrochen": True},
                        "vorn": 1, "abgebrochen": True, "uebersprungen": 0}


def test_bestzeiten_per_name_sorted_by_best_lap(folder):
    (folder / "f2.rnd").write_bytes(table("Anna", "03-05-2024", "12:00:01", [11.5])
                                    + table("Cem", "03-05-2024", "12:10:01", [9.0]))
    assert auswertung("bestzeiten", folder).stdout.splitlines() == [
        "Name  Rennen  Runden  Beste Runde  am                   in Rennen  Bestes Mittel",
        "Cem        1       1        9.000  05.03.2024 12:10:00          2          9.000",
        "Anna       2       5       10.000  05.03.2024 12:10:00          2         10.000",
        "",
        "Je Bahn und Gleichmäßigkeit:",
        "Name  Beste Bahn 1  Mittel Bahn 1  Beste Bahn 2  Mittel Bahn 2  Median  Gleichmäßigkeit  über Runden  "
        "Drei am Stück  in Rennen  Schnitt drei beste",
        "Cem              –              –         9.000          9.000   9.000            0.000            1  "
        "            –          –                   –",
        # Anna's five laps by hand: 10, 11.5, 11.91, 12.34, 12.5; mean 11.65, variance 4.0112 / 5.
        "Anna        10.000         11.688        11.500         11.500  11.910            0.896            5  "
        "       36.750          1              11.137",
        "Median und Gleichmäßigkeit (Standardabweichung) über die gezählten Runden, lange Runden eingeschlossen.",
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


def test_one_log_alone_is_a_race_with_an_empty_lane(folder, tmp_path):
    (folder / "f2.rnd").unlink()
    done = auswertung("liste", folder)
    assert done.returncode == 0
    assert done.stderr == f"{folder / 'f2.rnd'}: Datei nicht gefunden, Bahn 2 bleibt leer\n"
    assert done.stdout.splitlines()[1:] == [
        " 1  05.03.2024 12:00:00  Anna         3  11.910  12.250  –                              Anna",
        " 2  05.03.2024 12:10:00  Anna         1  10.000  10.000  –                              Anna  abgebrochen"]
    # A file named with --f1/--f2 must be there; a folder needs one of the two.
    named = auswertung("--f2", folder / "f2.rnd", "liste", folder)
    assert (named.returncode, named.stderr) == (1, f"rundomat-auswertung: {folder / 'f2.rnd'}: Datei nicht gefunden\n")
    (tmp_path / "leer").mkdir()
    for where in ({"cwd": tmp_path / "leer"}, {}):
        args = () if where else ("runden", tmp_path / "leer")
        none = auswertung(*args, **where)
        label = "." if where else tmp_path / "leer"
        assert (none.returncode, none.stdout, none.stderr) == (
            1, "", f"rundomat-auswertung: keine Rundenprotokolle in {label}\n")
    # A race number that is none waits for the logs, so their error comes first.
    wrong = auswertung("runden", "--rennen", "0", tmp_path / "leer")
    assert (wrong.returncode, wrong.stderr) == (1, f"rundomat-auswertung: keine Rundenprotokolle in {tmp_path / 'leer'}\n")


def test_output_that_cannot_be_written_ends_with_status_1(folder):
    with open("/dev/full", "w") as full:
        done = subprocess.run([program("rundomat-auswertung"), "csv", folder], stdout=full, stderr=subprocess.PIPE,
                              text=True, timeout=10)
    assert done.returncode == 1
    assert done.stderr == "rundomat-auswertung: die Ausgabe lässt sich nicht schreiben\n"


HELP = "(rundomat-auswertung --help zeigt die Aufrufe)"
RACES = "(erlaubt: Rennen 1 bis 2)"
ONCE = "mehrfach angegeben (erlaubt: einmal)"
DRIVERS = "(erlaubt: 2 bis 32 verschiedene Namen, durch Kommas getrennt)"


# Each wrong call with the one line it gives on stderr: the option, the value
# as typed and what is allowed. Numbers are decimal: 010 is race 10.
@pytest.mark.parametrize("args, message", [
    (["runden", "--rennen", "0"], f"--rennen »0«: zu klein {RACES}"),
    (["runden", "--rennen", "zwei"], f"--rennen »zwei«: keine Zahl aus den Ziffern 0 bis 9 {RACES}"),
    (["runden", "--rennen", "010"], "Rennen 10 gibt es nicht (Rennen 1 bis 2)"),
    (["runden", "--rennen", "99999999999999999999"], f"--rennen »99999999999999999999«: zu groß {RACES}"),
    (["runden", "--rennen", "1", "--rennen", "2"], f"--rennen »1« »2«: {ONCE}"),
    (["csv", "--je-rennen", "--je-rennen"], f"--je-rennen: {ONCE}"),
    (["--f1", "f1.rnd", "runden", "--f1", "f1.rnd"], f"--f1 »f1.rnd« »f1.rnd«: {ONCE}"),
    (["runden", "--rennen"], "--rennen: der Wert N fehlt (rundomat-auswertung runden --help zeigt die Aufrufe)"),
    (["diagramm", "-o", "x.gif"], "-o »x.gif«: unbekannte Dateiart (erlaubt: eine Datei auf .png, .svg oder .pdf)"),
    (["diagramm", "--breite", "100", "-o", "x.png"], "--breite »100«: zu klein (erlaubt: 320 bis 8000)"),
    (["diagramm", "--hoehe", "8001", "-o", "x.png"], "--hoehe »8001«: zu groß (erlaubt: 240 bis 8000)"),
    (["diagramm", "--rennen", "1"], "diagramm braucht -o DATEI (rundomat-auswertung diagramm --help zeigt die Aufrufe)"),
    (["diagramm", "--name", "", "-o", "x.png"], "--name »«: leer (erlaubt: ein Name aus den Dateien)"),
    (["diagramm", "--name=", "-o", "x.png"], "--name »«: leer (erlaubt: ein Name aus den Dateien)"),
    (["liste", "--mindestrunde", "0.3s"], "--mindestrunde »0.3s«: keine Zahl wie 0,3 oder 2 "
                                          "(erlaubt: 0 bis 3600 Sekunden, etwa 0,3)"),
    (["live", "--port", "99999"], "--port »99999«: zu groß (erlaubt: 0 bis 65535)"),
    (["live", "--port", "0x50"], "--port »0x50«: keine Zahl aus den Ziffern 0 bis 9 (erlaubt: 0 bis 65535)"),
    (["live", "--adresse", ""], "--adresse »«: leer (erlaubt: eine Adresse dieses Rechners wie 127.0.0.1, "
                                "oder 0.0.0.0 für alle Netze)"),
    (["live", "--ansage-ordner", "fehlt"], "--ansage-ordner »fehlt«: gibt es nicht (erlaubt: ein vorhandener Ordner)"),
    (["live", "--ansage-ordner", "f1.rnd"], "--ansage-ordner »f1.rnd«: ist kein Ordner (erlaubt: ein vorhandener Ordner)"),
    (["neu", "--fahrer", "A,B", "--runden", "0x10"], "--runden »0x10«: keine Zahl aus den Ziffern 0 bis 9 "
                                                     "(erlaubt: 0 bis 100)"),
    (["neu", "--fahrer", "A,B", "--runden", " 5"], "--runden » 5«: keine Zahl aus den Ziffern 0 bis 9 (erlaubt: 0 bis 100)"),
    (["neu", "--fahrer", "A,B", "--runden", "101"], "--runden »101«: zu groß (erlaubt: 0 bis 100)"),
    (["neu", "--fahrer", "A,B", "--runden", "1", "--runden", "1"], f"--runden »1« »1«: {ONCE}"),
    (["neu", "--fahrer", "A,B", "--modus", "Spurwechsel"], "--modus »Spurwechsel«: gibt es nicht "
                                                           "(erlaubt: jeder-gegen-jeden oder spurwechsel)"),
    (["neu", "--fahrer", "A,B", "--modus="], "--modus »«: leer (erlaubt: jeder-gegen-jeden oder spurwechsel)"),
    (["neu", "--fahrer", "A,B", "--titel", ""], "--titel »«: leer (erlaubt: ein Text wie Clubabend Dezember)"),
    (["neu", "--fahrer", "A,B", "--abend", ""], "--abend »«: leer (erlaubt: der Pfad einer Datei)"),
    (["neu", "--fahrer", "A,B", "--fahrer", "C,D"], f"--fahrer »A,B« »C,D«: {ONCE}"),
    (["neu", "--fahrer", ""], f"--fahrer »«: leer {DRIVERS}"),
    (["neu", "--fahrer", "Anna"], f"--fahrer »Anna«: zu wenige Namen: 1 {DRIVERS}"),
    (["neu", "--fahrer", ",".join(f"F{i}" for i in range(33))],
     f"--fahrer »{','.join(f'F{i}' for i in range(33))}«: zu viele Namen: 33 {DRIVERS}"),
    (["neu", "--fahrer", "Anna,,Bert"], f"--fahrer »Anna,,Bert«: ein Name ist leer {DRIVERS}"),
    (["neu", "--fahrer", "Anna,ANNA"], f"--fahrer »Anna,ANNA«: „ANNA“ steht zweimal {DRIVERS}"),
    (["neu", "--fahrer", "Anna,B€rt"], f"--fahrer »Anna,B€rt«: „B€rt“ hat Zeichen, die das Rennprogramm nicht "
                                       f"schreiben kann {DRIVERS}"),
    (["neu"], "neu braucht --fahrer NAMEN (rundomat-auswertung neu --help zeigt die Aufrufe)"),
    (["plan", "--abend", "a.toml", "--abend", "b.toml"], f"--abend »a.toml« »b.toml«: {ONCE}"),
    (["liste", "--abend="], "--abend »«: leer (erlaubt: der Pfad einer Datei)"),
    (["--f1", ""], "--f1 »«: leer (erlaubt: der Pfad einer Datei)"),
    (["runden", ""], "ORDNER »«: leer (erlaubt: ein Ordner mit f1.rnd und f2.rnd)"),
    (["csv", "--semikolon", "--komma"], "unbekannte Option »--komma« (erlaubt bei csv: --abend, --f1, --f2, --je-rennen, "
                                        "--mindestrunde, --rennen, --roh, --semikolon) (rundomat-auswertung csv --help "
                                        "zeigt die Aufrufe)"),
    (["a", "liste", "b"], f"ORDNER »a« »b«: {ONCE}"),
    (["liste", "a", "b"], f"ORDNER »a« »b«: {ONCE}"),
    (["--rennen", "1"], f"unbekannte Option »--rennen« (erlaubt bei rundomat-auswertung: --f1, --f2) {HELP}"),
    (["lsite"], "unbekannter Befehl »lsite« – meinten Sie »liste«?"),
    (["lsite", "ten"], "unbekannter Befehl »lsite« – meinten Sie »liste«?"),
    (["bestzeit"], "unbekannter Befehl »bestzeit« – meinten Sie »bestzeiten«?"),
    (["auswerten"], "»auswerten« ist weder ein Befehl noch ein Ordner (Befehle: bericht, bestzeiten, csv, diagramm, "
                    "json, liste, live, neu, plan, runden, urkunden, wertung, xlsx)"),
])
def test_a_wrong_call_names_what_was_wrong_and_ends_with_status_2(folder, args, message):
    done = auswertung(*args, cwd=folder)
    assert (done.returncode, done.stdout, done.stderr) == (2, "", f"rundomat-auswertung: {message}\n")
    assert sorted(p.name for p in folder.iterdir()) == ["f1.rnd", "f2.rnd"]


def test_a_folder_named_like_a_command_is_read_as_one(folder):
    (folder / "lsite").mkdir()
    done = auswertung("lsite", cwd=folder)
    assert (done.returncode, done.stderr) == (1, "rundomat-auswertung: keine Rundenprotokolle in lsite\n")


def test_a_race_the_logs_do_not_have_is_a_wrong_call(folder):
    done = auswertung("runden", "--rennen", "3", folder)
    assert (done.returncode, done.stderr) == (2, "rundomat-auswertung: Rennen 3 gibt es nicht (Rennen 1 bis 2)\n")


def test_help_and_version(folder):
    version = auswertung("--version")
    assert (version.returncode, version.stdout) == (0, "rundomat-auswertung 1.0.0\n")
    helped = auswertung("--help")
    assert helped.returncode == 0
    assert helped.stdout.splitlines()[1] == "Aufruf: rundomat-auswertung [OPTIONEN] [BEFEHL] [ORDNER]"
    assert helped.stdout.count("Ohne BEFEHL") == 1
    for command in ("bericht", "bestzeiten", "csv", "diagramm", "json", "liste", "live", "neu", "plan", "runden",
                    "urkunden", "wertung", "xlsx"):
        assert f"\n  {command} " in helped.stdout
        sub = auswertung(command, "--help")
        assert sub.returncode == 0 and f"Aufruf: rundomat-auswertung {command}" in sub.stdout
        assert "\n  --f1 PFAD             liest Bahn 1 aus PFAD statt aus ORDNER/f1.rnd\n" in sub.stdout
        assert "\n  --f2 PFAD             liest Bahn 2 aus PFAD statt aus ORDNER/f2.rnd\n" in sub.stdout
        assert "Ohne BEFEHL" not in sub.stdout
    assert "--semikolon" in auswertung("csv", "--help").stdout


@pytest.mark.parametrize("args", [["--help"], ["--version"], ["runden", "--help"]])
def test_help_and_version_into_a_full_disk_end_with_status_1(args):
    with open("/dev/full", "w") as full:
        done = subprocess.run([program("rundomat-auswertung"), *args], stdout=full, stderr=subprocess.PIPE,
                              text=True, timeout=10)
    assert (done.returncode, done.stderr) == (1, "rundomat-auswertung: die Ausgabe lässt sich nicht schreiben\n")


def test_a_chart_of_logs_without_a_race_is_a_failure(tmp_path):
    (tmp_path / "f1.rnd").write_bytes(b"")
    (tmp_path / "f2.rnd").write_bytes(b"")
    done = auswertung("diagramm", "-o", "z.png", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, "")
    assert done.stderr == "rundomat-auswertung: keine Rennen in den Dateien, z.png nicht geschrieben\n"
    wrong = auswertung("runden", "--rennen", "0", cwd=tmp_path)
    assert (wrong.returncode, wrong.stderr) == (
        2, "rundomat-auswertung: --rennen »0«: zu klein (erlaubt: keine Nummer, die Dateien enthalten kein Rennen)\n")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["f1.rnd", "f2.rnd"]


def test_names_match_in_any_letter_case_and_a_missing_one_lists_those_there(tmp_path):
    (tmp_path / "f1.rnd").write_bytes(table("Zoë", "03-05-2024", "12:00:00", [5.0])
                                      + table("Ünal", "03-05-2024", "12:10:00", [6.0]))
    (tmp_path / "f2.rnd").write_bytes(table("Anna", "03-05-2024", "12:00:00", [5.5])
                                      + table("Zoë", "03-05-2024", "12:10:00", [4.0]))
    for typed in ("zoë", "ZOË", "Zoë"):
        done = auswertung("diagramm", "--name", typed, "-o", f"{typed}.png", cwd=tmp_path)
        assert (done.returncode, done.stderr) == (0, "")
        assert (tmp_path / f"{typed}.png").read_bytes().startswith(b"\x89PNG")
    assert auswertung("diagramm", "--name", "ünal", "-o", "u.png", cwd=tmp_path).returncode == 0
    done = auswertung("diagramm", "--name", "Zoe", "-o", "x.png", cwd=tmp_path)
    assert (done.returncode, done.stderr) == (
        2, "rundomat-auswertung: --name »Zoe«: gibt es in den Dateien nicht (erlaubt: Anna, Zoë, Ünal)\n")


def test_a_chart_is_never_written_into_a_log(folder):
    logs = {name: (folder / name).read_bytes() for name in ("f1.rnd", "f2.rnd")}
    os.symlink("f1.rnd", folder / "bild.png")
    os.link(folder / "f2.rnd", folder / "zwei.svg")
    for target, log in (("bild.png", "f1.rnd"), ("zwei.svg", "f2.rnd")):
        done = auswertung("diagramm", "-o", target, cwd=folder)
        assert (done.returncode, done.stderr) == (
            2, f"rundomat-auswertung: -o »{target}«: ist das Rundenprotokoll {log}, das nie geschrieben wird "
               "(erlaubt: eine Datei, die kein Rundenprotokoll ist)\n")
    assert {name: (folder / name).read_bytes() for name in logs} == logs


def test_a_chart_that_fails_half_way_leaves_the_earlier_file(folder):
    assert auswertung("diagramm", "--rennen", "1", "-o", "rennen.svg", cwd=folder).returncode == 0
    earlier = (folder / "rennen.svg").read_bytes()
    assert len(earlier) > 4096

    def small_files():
        # A write past 4 KiB fails (EFBIG) instead of ending the program.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

    done = subprocess.run([program("rundomat-auswertung"), "diagramm", "--rennen", "2", "-o", "rennen.svg"],
                          cwd=folder, capture_output=True, text=True, timeout=20, preexec_fn=small_files)
    assert (done.returncode, done.stderr) == (
        1, "rundomat-auswertung: Die Datei rennen.svg kann nicht geschrieben werden\n")
    assert (folder / "rennen.svg").read_bytes() == earlier
    assert sorted(p.name for p in folder.iterdir()) == ["f1.rnd", "f2.rnd", "rennen.svg"]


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
    # Nobody leads a race without a lap, and nobody drove it.
    assert row[:1] + row[3:] == ["1", "Ana", "0", "–", "–", "Ben", "0", "–", "–", "–"]
    assert json.loads(auswertung("json", "--je-rennen", tmp_path).stdout)[0]["vorn"] is None
    assert auswertung("csv", "--je-rennen", tmp_path).stdout.split("\r\n")[1].split(",")[10] == ""
    assert auswertung("bestzeiten", tmp_path).stdout == "Keine Rennen in den Dateien.\n"


def test_laps_pair_by_number_and_a_damaged_row_is_told_everywhere(folder):
    # Half of row 2 merged with row 3, as a damaged file has it: laps 2 and
    # 3 of lane 1 are gone, lap 4 stands beside the other lane's lap 4.
    lines = table("Anna", "03-05-2024", "12:00:00", [12.34, 11.91, 12.5, 12.0]).split(b"\r\n")
    lines[5:7] = [lines[5][:14] + lines[6]]
    (folder / "f1.rnd").write_bytes(b"\r\n".join(lines))
    (folder / "f2.rnd").write_bytes(table("Bert", "03-05-2024", "12:00:01", [11.0, 12.0, 12.0, 12.0]))
    done = auswertung("runden", folder)
    assert done.stderr == f"{folder / 'f1.rnd'}:6: unbekannte Zeile, übersprungen\n"
    assert done.stdout.splitlines()[:7] == [
        "Rennen 1 vom 05.03.2024 12:00:00 (1 Zeile übersprungen)",
        "       Bahn 1: Anna                  Bahn 2: Bert",
        "Runde    Rundenzeit    Zwischenzeit    Rundenzeit    Zwischenzeit       Abstand",
        "    1        12.340          12.340        11.000 *        11.000        -1.340",
        "    2         fehlt                        12.000          23.000",
        "    3         fehlt                        12.000          35.000",
        "    4        12.000 *        48.750        12.000          47.000        -1.750",
    ]
    # Both lanes without lap 2 and 3: one line says so.
    (folder / "f2.rnd").write_bytes(b"")
    assert auswertung("runden", folder).stdout.splitlines()[3:6] == [
        "    1        12.340          12.340",
        "    …  Runden 2 bis 3 fehlen",
        "    4        12.000 *        48.750",
    ]
    assert auswertung("liste", folder).stdout.splitlines()[1].endswith("  Anna  1 Zeile übersprungen")
    assert json.loads(auswertung("json", "--je-rennen", folder).stdout)[0]["uebersprungen"] == 1
    assert auswertung("csv", "--je-rennen", folder).stdout.split("\r\n")[1].endswith(",nein,1")
    # Every lap row of the race carries its skipped lines, in both CSV forms.
    assert [r["uebersprungen"] for r in json.loads(auswertung("json", folder).stdout)] == [1, 1]
    assert auswertung("csv", folder).stdout.split("\r\n")[1] == "1,2024-03-05T12:00:00,1,Anna,1,12.340,12.340,1"
    assert auswertung("csv", "--semikolon", folder).stdout.split("\r\n")[1] == "1;2024-03-05T12:00:00;1;Anna;1;12,340;12,340;1"


def test_a_lap_under_the_minimum_is_a_double_press_in_every_command(tmp_path):
    # 0.148 s is the second press of one crossing: the race program made it
    # the best lap.
    (tmp_path / "f1.rnd").write_bytes(table("Anna", "03-05-2024", "12:00:00", [2.0, 0.148, 1.852, 2.1]))
    (tmp_path / "f2.rnd").write_bytes(table("Bert", "03-05-2024", "12:00:01", [2.5, 2.5]))
    assert auswertung("bestzeiten", tmp_path).stdout.splitlines()[1].split()[:4] == ["Anna", "1", "4", "0.148"]

    def call(*args):
        done = auswertung(*args, "--mindestrunde", "0.5", tmp_path)
        assert (done.returncode, done.stderr) == (0, ""), args
        return done.stdout

    assert call("bestzeiten").splitlines()[1:3] == [
        "Anna       1       3        2.000  05.03.2024 12:00:00          1          2.033",
        "Bert       1       2        2.500  05.03.2024 12:00:00          1          2.500"]
    assert call("liste").splitlines()[1] == (
        " 1  05.03.2024 12:00:00  Anna         3  2.000   2.033  Bert         2  2.500   2.500  Anna  1 Doppeldruck")
    assert call("runden").splitlines() == [
        "Rennen 1 vom 05.03.2024 12:00:00 (1 Doppeldruck)",
        "       Bahn 1: Anna                  Bahn 2: Bert",
        "Runde    Rundenzeit    Zwischenzeit    Rundenzeit    Zwischenzeit       Abstand",
        "    1         2.000 *         2.000         2.500 *         2.500        +0.500",
        "    2         2.000d          4.000         2.500           5.000        +1.000",
        "    3         2.100           6.100",
        "*: beste Runde. d: mit der Zeit eines Doppeldrucks (unter 0.500 s). Abstand: Zwischenzeit von Bahn 2 minus"
        " Zwischenzeit von Bahn 1 in Sekunden.",
        # The double press is no lap of the statistics: 2.0, 2.0 and 2.1 are.
        "Bahn 1: Median 2.000 s, Gleichmäßigkeit 0.047 s (über 3 Runden), beste drei am Stück 6.100 s (Runden 1 bis 3),"
        " Schnitt der drei besten 2.033 s",
        "Bahn 2: Median 2.500 s, Gleichmäßigkeit 0.000 s (über 2 Runden)",
        "Median und Gleichmäßigkeit (Standardabweichung) über die gezählten Runden, lange Runden eingeschlossen."]
    assert call("csv").split("\r\n")[:4] == [
        "rennen,datum,bahn,name,runde,rundenzeit,zwischenzeit,uebersprungen,doppeldruecke",
        "1,2024-03-05T12:00:00,1,Anna,1,2.000,2.000,0,0",
        "1,2024-03-05T12:00:00,1,Anna,2,2.000,4.000,0,1",
        "1,2024-03-05T12:00:00,1,Anna,3,2.100,6.100,0,0"]
    laps = json.loads(call("json"))
    assert [(r["runde"], r["rundenzeit"], r["doppeldruecke"]) for r in laps[:3]] == [(1, 2.0, 0), (2, 2.0, 1), (3, 2.1, 0)]
    race = json.loads(call("json", "--je-rennen"))[0]
    assert (race["bahn1"]["runden"], race["bahn1"]["beste"], race["bahn1"]["mittel"], race["doppeldruecke"]) == (
        3, 2.0, 2.033, 1)
    assert call("csv", "--je-rennen").split("\r\n")[1].endswith(",1,nein,0,1")
    wrong = auswertung("liste", "--mindestrunde", "-1", tmp_path)
    assert wrong.returncode == 2


def test_json_times_have_the_three_decimals_of_the_log(tmp_path):
    # A cut table's mean is the split over the laps: 7.301 / 3.
    (tmp_path / "f1.rnd").write_bytes(table("Anna", "03-05-2024", "12:00:00", [2.434, 2.433, 2.434], summary=False))
    (tmp_path / "f2.rnd").write_bytes(table("Bert", "03-05-2024", "12:00:01", [0.1, 0.2, 2.0]))
    text = auswertung("json", "--je-rennen", "--mindestrunde", "0.15", tmp_path).stdout
    race = json.loads(text)[0]
    # 0.1 is a double press; the lap it joins is 0.1 + 0.2, in binary 0.30000000000000004.
    assert (race["bahn1"]["mittel"], race["bahn2"]["beste"], race["bahn2"]["mittel"]) == (2.434, 0.3, 1.15)
    assert re.findall(r'"(?:beste|mittel)":([0-9.]+)', text) == ["2.433", "2.434", "0.3", "1.15"]
    assert '"rundenzeit":0.3,' in auswertung("json", "--mindestrunde", "0.15", tmp_path).stdout


@pytest.mark.parametrize("name", ["=1+1", "+A", "-B", "@SUM(1+1)"])
def test_a_name_that_a_spreadsheet_would_run_is_guarded(tmp_path, name):
    (tmp_path / "f1.rnd").write_bytes(table(name, "03-05-2024", "12:00:00", [5.0]))
    (tmp_path / "f2.rnd").write_bytes(table("Bert", "03-05-2024", "12:00:01", [5.0]))
    for args, fields in ((["csv"], ["1", "2024-03-05T12:00:00", "1", f"'{name}", "1", "5.000", "5.000", "0"]),
                         (["csv", "--semikolon"], ["1", "2024-03-05T12:00:00", "1", f"'{name}", "1", "5,000", "5,000", "0"])):
        out = auswertung(*args, tmp_path).stdout
        assert f'"\'{name}"' in out.split("\r\n")[1]
        records = list(csv.reader(io.StringIO(out, newline=""), delimiter=";" if "--semikolon" in args else ","))
        assert records[1] == fields
    per_race = list(csv.reader(io.StringIO(auswertung("csv", "--je-rennen", tmp_path).stdout, newline="")))
    assert (per_race[1][2], per_race[1][6]) == (f"'{name}", "Bert")
    # JSON is no spreadsheet: the name as typed.
    assert json.loads(auswertung("json", tmp_path).stdout)[0]["name"] == name


def test_a_million_tables_are_read_in_bounded_memory(tmp_path):
    # 27 MB of bare titles, the smallest tables there are: the reader must
    # not keep anything per table (a 64 MiB heap holds about 2 bytes a table).
    (tmp_path / "f1.rnd").write_bytes(((TITLE_START + TITLE_END).encode("cp437") + b"\r\n") * 1_000_000)
    (tmp_path / "f2.rnd").write_bytes(b"")
    limited = [tool("prlimit"), f"--data={64 << 20}", program("rundomat-auswertung")]
    for command, lines in (("liste", 1_000_001), ("bestzeiten", 1)):
        done = subprocess.run([*map(str, limited), command, tmp_path], capture_output=True, timeout=120)
        assert (done.returncode, done.stderr) == (0, b""), command
        assert done.stdout.count(b"\n") == lines, command

"""The club evening through rundomat-auswertung: neu writes the evening file,
plan and wertung read it with logs made for the case (a double press and a
missed lap corrected in the file, a practice race, a race declared invalid
and driven again), a broken file is told at its line and column, and no
command changes a log."""

import datetime
import json

from harness.lap_logs import table
from harness.programs import auswertung

DATE = "12-28-2026"
# Lane 1, lane 2 and their lap times, race by race.
RACES = [
    ("Anna", [10.0, 10.2, 0.15, 9.9], "Bert", [10.5, 10.4, 10.3]),   # a double press of Anna's
    ("Carla", [11.0, 11.0, 11.0], "Dieter", [11.1, 21.8]),          # a lap of Dieter's missed
    ("Gast", [9.0, 9.0, 9.0], "Anna", [9.5, 9.5, 9.5]),              # practice with a guest
    ("anna", [9.5, 9.5, 9.5], "Carla", [9.6, 9.6, 9.6]),             # swapped lanes, declared invalid
    ("Carla", [9.8, 9.8, 9.8], "Anna", [9.7, 9.7, 9.7]),             # the same heat driven again
]
EVENING = """titel = "Clubabend Dezember"
datum = 2026-12-28
fahrer = ["Anna", "Bert", "Carla", "Dieter"]
runden = 3
mindestrunde = 0.8

[[korrektur]]
rennen = 2
name = "Dieter"
runde = 2
aktion = "nachtragen"
grund = "übersehen"

[[korrektur]]
rennen = 4
aktion = "ungueltig"
grund = "Unfall"
"""


def write_logs(folder):
    f1 = f2 = b""
    for number, (name1, laps1, name2, laps2) in enumerate(RACES):
        time = f"19:{number:02d}:00"
        f1 += table(name1, DATE, time, laps1)
        f2 += table(name2, DATE, time, laps2)
    (folder / "f1.rnd").write_bytes(f1)
    (folder / "f2.rnd").write_bytes(f2)
    return f1, f2


def test_neu_writes_an_evening_file_and_never_overwrites_one(tmp_path):
    done = auswertung("neu", "--fahrer", "Anna, Bert,Carla", "--modus", "spurwechsel", "--runden", "012", tmp_path)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == (f"{tmp_path}/rennabend.toml geschrieben: 3 Fahrer, Spurwechsel, 6 Läufe. "
                           "Den Plan zeigt: rundomat-auswertung plan\n")
    written = (tmp_path / "rennabend.toml").read_text()
    assert f"datum = {datetime.date.today().isoformat()} " in written
    assert 'fahrer = ["Anna", "Bert", "Carla"]\n' in written
    assert "\nrunden = 12 " in written  # decimal, not octal
    # The plan before the first race: no logs yet.
    plan = auswertung("plan", tmp_path)
    assert (plan.returncode, plan.stderr) == (0, "")
    assert plan.stdout.splitlines()[1:] == [
        "Lauf 1: Anna (Bahn 1) gegen Bert (Bahn 2)   als Nächstes",
        "Lauf 2: Carla (Bahn 1) gegen Anna (Bahn 2)  offen",
        "Lauf 3: Bert (Bahn 1) gegen Carla (Bahn 2)  offen",
        "Lauf 4: Bert (Bahn 1) gegen Anna (Bahn 2)   offen",
        "Lauf 5: Anna (Bahn 1) gegen Carla (Bahn 2)  offen",
        "Lauf 6: Carla (Bahn 1) gegen Bert (Bahn 2)  offen",
    ]
    again = auswertung("neu", "--fahrer", "Dora,Emil", tmp_path)
    assert (again.returncode, again.stdout) == (1, "")
    assert again.stderr == (f"rundomat-auswertung: {tmp_path}/rennabend.toml gibt es schon; "
                            "neu überschreibt keine Abenddatei\n")
    assert (tmp_path / "rennabend.toml").read_text() == written
    assert sorted(p.name for p in tmp_path.iterdir()) == ["rennabend.toml"]


def test_plan_and_wertung_of_an_evening(tmp_path):
    logs = write_logs(tmp_path)
    (tmp_path / "rennabend.toml").write_text(EVENING)
    plan = auswertung("plan", cwd=tmp_path)
    assert (plan.returncode, plan.stderr) == (0, "")
    races = [
        "Rennen des Abends:",
        "Rennen 1: Lauf 1 (Anna gewinnt 3:3)",
        "Rennen 2: Lauf 2 (Dieter gewinnt 3:3)",
        "Rennen 3: außer Wertung („Gast“ fährt an diesem Abend nicht mit)",
        "Rennen 4: Lauf 3, Bahnen getauscht: ungültig (Unfall), der Lauf bleibt offen",
        "Rennen 5: Lauf 3, neu gefahren für Rennen 4 (Anna gewinnt 3:3)",
    ]
    assert plan.stdout.splitlines() == [
        "Clubabend Dezember am 28.12.2026: 4 Fahrer, jeder gegen jeden, 3 Runden, 6 Läufe",
        "Lauf 1: Anna (Bahn 1) gegen Bert (Bahn 2)     Rennen 1: Anna gewinnt 3:3",
        "Lauf 2: Carla (Bahn 1) gegen Dieter (Bahn 2)  Rennen 2: Dieter gewinnt 3:3",
        "Lauf 3: Carla (Bahn 1) gegen Anna (Bahn 2)    Rennen 5: Anna gewinnt 3:3",
        "Lauf 4: Dieter (Bahn 1) gegen Bert (Bahn 2)   als Nächstes",
        "Lauf 5: Anna (Bahn 1) gegen Dieter (Bahn 2)   offen",
        "Lauf 6: Bert (Bahn 1) gegen Carla (Bahn 2)    offen",
        "",
    ] + races

    # Worked out by hand: Anna's double press joins her next lap, 3 laps in
    # 30.25 s against Bert's 31.2 s; Dieter's missed lap makes his 3 laps in
    # 32.9 s against Carla's 33 s (the race program named Carla, with 3 laps
    # to 2); Anna's 29.1 s beat Carla's 29.4 s in the heat driven again.
    # Anna's mean: (10 + 10.2 + 10.05 + 3 * 9.7) / 6; Dieter's best is his
    # first lap, the halves of the missed one are estimates. Carla and Bert
    # have 0 points and no race between them: Carla's best lap puts her ahead.
    wertung = auswertung("wertung", cwd=tmp_path)
    assert (wertung.returncode, wertung.stderr) == (0, "")
    assert wertung.stdout.splitlines() == [
        "Clubabend Dezember am 28.12.2026: 4 Fahrer, jeder gegen jeden, 3 Runden, 6 Läufe; 3 gefahren",
        "Platz  Name    Rennen  Siege  Niederlagen  Punkte  Beste Runde  in Rennen  Mittel  Korrekturen",
        "   1.  Anna         2      2            0       4        9.700          5   9.892  Rennen 1: Runde 3 "
        "gestrichen: 0,15 s unter der Mindestrunde 0,8 s; Rennen 4: ungültig (Unfall)",
        "   2.  Dieter       1      1            0       2       11.100          2  10.967  Rennen 2: Runde 2 "
        "nachgetragen (übersehen)",
        "   3.  Carla        2      0            2       0        9.800          5  10.400  Rennen 4: ungültig (Unfall)",
        "   4.  Bert         1      0            1       0       10.300          1  10.400",
        "Bei gleichen Punkten entscheiden die Punkte aus den Rennen der Gleichen untereinander, dann die beste Runde.",
        "Rennen 2: gewertet Dieter als Sieger, das Rennprogramm nannte Carla (nach den Korrekturen)",
        "",
        # By hand over the laps the standings count (race 4 is invalid): Anna's
        # 10, 10.2, 10.05 and three of 9.7; Dieter's 11.1 and two estimated
        # 10.9, no run of three without an estimate; Carla's 11 and 9.8 thrice.
        "Gleichmäßigkeit und Bahnen:",
        "Name    Median  Gleichmäßigkeit  über Runden  Drei am Stück  in Rennen  Schnitt drei beste  Beste Bahn 1  "
        "Mittel Bahn 1  Beste Bahn 2  Mittel Bahn 2",
        "Anna     9.850            0.201            6         29.100          5               9.700        10.000  "
        "       10.083         9.700          9.700",
        "Dieter  10.900            0.094            3              –          –                   –             –  "
        "            –        11.100         10.967",
        "Carla   10.400            0.600            6         29.400          5               9.800         9.800  "
        "       10.400             –              –",
        "Bert    10.400            0.082            3         31.200          1              10.400             –  "
        "            –        10.300         10.400",
        "Median und Gleichmäßigkeit (Standardabweichung) über die gezählten Runden, lange Runden eingeschlossen.",
        "",
    ] + races

    standings = json.loads(auswertung("wertung", "--json", cwd=tmp_path).stdout)
    assert standings[1] == {"platz": 2, "name": "Dieter", "rennen": 1, "siege": 1, "niederlagen": 0, "punkte": 2,
                            "runden": 3, "beste_runde": 11.1, "beste_runde_rennen": 2, "mittel": 10.967,
                            "median": 10.9, "streuung": 0.094, "beste_drei_am_stueck": None,
                            "schnitt_drei_beste": None, "bahn1": {"beste": None, "mittel": None},
                            "bahn2": {"beste": 11.1, "mittel": 10.967},
                            "korrekturen": ["Rennen 2: Runde 2 nachgetragen (übersehen)"]}
    assert [row["name"] for row in standings] == ["Anna", "Dieter", "Carla", "Bert"]
    csv = auswertung("wertung", "--csv", cwd=tmp_path).stdout
    assert csv.split("\r\n")[:2] == [
        "platz,name,rennen,siege,niederlagen,punkte,runden,beste_runde,beste_runde_rennen,mittel,korrekturen",
        '1,Anna,2,2,0,4,6,9.700,5,9.892,"Rennen 1: Runde 3 gestrichen: 0,15 s unter der Mindestrunde 0,8 s; '
        'Rennen 4: ungültig (Unfall)"',
    ]
    assert (tmp_path / "f1.rnd").read_bytes() == logs[0]
    assert (tmp_path / "f2.rnd").read_bytes() == logs[1]


def test_a_broken_evening_file_is_told_at_its_line_and_column(tmp_path):
    logs = write_logs(tmp_path)
    for broken, message in [
        (EVENING.replace('name = "Dieter"', 'name = "Dora"'),
         "rennabend.toml:9:8: „Dora“ fährt nicht in Rennen 2 (Bahn 1: Carla, Bahn 2: Dieter)"),
        (EVENING.replace("runde = 2", "runde = 7"),
         "rennabend.toml:10:9: Runde 7 gibt es nicht: Dieter hat in Rennen 2 die Runden 1 bis 2"),
        (EVENING.replace("rennen = 4", "rennen = 9"), "rennabend.toml:15:10: Rennen 9 gibt es nicht (Rennen 1 bis 5)"),
        (EVENING.replace("datum = 2026-12-28", "datum = 2026-12-29"),
         "rennabend.toml:8:10: Rennen 2 ist vom 28.12.2026, nicht vom Abend am 29.12.2026"),
        (EVENING + "farbe = 1\n", "rennabend.toml:18:1: unbekannter Schlüssel „farbe“ in [[korrektur]] (erlaubt: "
         "„rennen“, „bahn“, „name“, „runde“, „aktion“, „sekunden“, „runden“, „grund“)"),
    ]:
        (tmp_path / "abend.toml").write_text(broken)
        for command in ("plan", "wertung"):
            done = auswertung(command, "--abend", tmp_path / "abend.toml", cwd=tmp_path)
            assert (done.returncode, done.stdout) == (2, "")
            assert done.stderr == message.replace("rennabend.toml", str(tmp_path / "abend.toml")) + "\n"
    missing = auswertung("wertung", cwd=tmp_path)
    assert (missing.returncode, missing.stdout) == (1, "")
    assert missing.stderr == ("rundomat-auswertung: rennabend.toml: Datei nicht gefunden "
                              "(rundomat-auswertung neu legt eine an)\n")
    assert (tmp_path / "f1.rnd").read_bytes() == logs[0]
    assert (tmp_path / "f2.rnd").read_bytes() == logs[1]


def test_every_command_shows_the_evening_corrected_and_roh_as_logged(tmp_path):
    logs = write_logs(tmp_path)
    raw = {command: auswertung(*command.split(), tmp_path).stdout
           for command in ("liste", "runden --rennen 2", "csv --je-rennen", "json", "bestzeiten")}
    (tmp_path / "rennabend.toml").write_text(EVENING)
    for command, before in raw.items():
        done = auswertung(*command.split(), "--roh", tmp_path)
        assert (done.returncode, done.stderr, done.stdout) == (0, "", before), command

    liste = auswertung("liste", tmp_path)
    assert (liste.returncode, liste.stderr) == (0, "")
    assert liste.stdout.splitlines() == [
        "Nr  Datum                Bahn 1  Runden   Beste  Mittel  Bahn 2  Runden   Beste  Mittel  Vorn",
        " 1  28.12.2026 19:00:00  Anna         3  10.000  10.083  Bert         3  10.300  10.400  Anna    "
        "1 Doppeldruck, Lauf 1, korrigiert",
        " 2  28.12.2026 19:01:00  Carla        3  11.000  11.000  Dieter       3  11.100  10.967  Dieter  "
        "Lauf 2, korrigiert",
        " 3  28.12.2026 19:02:00  Gast         3   9.000   9.000  Anna         3   9.500   9.500  Gast    außer Wertung",
        " 4  28.12.2026 19:03:00  anna         3   9.500   9.500  Carla        3   9.600   9.600  anna    "
        "Lauf 3, Bahnen getauscht, ungültig",
        " 5  28.12.2026 19:04:00  Carla        3   9.800   9.800  Anna         3   9.700   9.700  Anna    Lauf 3",
    ]
    runden = auswertung("runden", "--rennen", "2", tmp_path)
    assert runden.stdout.splitlines() == [
        "Rennen 2 vom 28.12.2026 19:01:00 (Lauf 2, korrigiert)",
        "       Bahn 1: Carla                 Bahn 2: Dieter",
        "Runde    Rundenzeit    Zwischenzeit    Rundenzeit    Zwischenzeit       Abstand",
        "    1        11.000 *        11.000        11.100 *        11.100        +0.100",
        "    2        11.000          22.000        10.900n         22.000         0.000",
        "    3        11.000          33.000        10.900n         32.900        -0.100",
        "*: beste Runde. d: mit der Zeit eines Doppeldrucks (unter 0.800 s). n: nachgetragen, geschätzt. "
        "Abstand: Zwischenzeit von Bahn 2 minus Zwischenzeit von Bahn 1 in Sekunden.",
        "Bahn 1: Median 11.000 s, Gleichmäßigkeit 0.000 s (über 3 Runden), beste drei am Stück 33.000 s "
        "(Runden 1 bis 3), Schnitt der drei besten 11.000 s",
        "Bahn 2: Median 10.900 s, Gleichmäßigkeit 0.094 s (über 3 Runden)",
        "Median und Gleichmäßigkeit (Standardabweichung) über die gezählten Runden, lange Runden eingeschlossen.",
        "Korrektur Bahn 2 (Dieter): Runde 2 nachgetragen (übersehen)",
    ]
    first = auswertung("runden", "--rennen", "1", tmp_path).stdout.splitlines()
    assert first[5] == "    3        10.050d         30.250        10.300 *        31.200        +0.950"
    assert first[10] == "Korrektur Bahn 1 (Anna): Runde 3 gestrichen: 0,15 s unter der Mindestrunde 0,8 s"

    laps = auswertung("csv", "--rennen", "2", tmp_path).stdout.split("\r\n")
    assert laps[0] == "rennen,datum,bahn,name,runde,rundenzeit,zwischenzeit,uebersprungen,korrigiert"
    assert laps[4:7] == ["2,2026-12-28T19:01:00,2,Dieter,1,11.100,11.100,0,nein",
                         "2,2026-12-28T19:01:00,2,Dieter,2,10.900,22.000,0,ja",
                         "2,2026-12-28T19:01:00,2,Dieter,3,10.900,32.900,0,ja"]
    per_race = json.loads(auswertung("json", "--je-rennen", tmp_path).stdout)
    assert [(r["rennen"], r["vorn"], r["korrigiert"]) for r in per_race] == [
        (1, 1, True), (2, 2, True), (3, 1, False), (4, 1, True), (5, 2, False)]
    # Her laps as counted: 10, 10.2 and 10.05 with the double press's time.
    assert per_race[0]["bahn1"] == {"name": "Anna", "runden": 3, "beste": 10.0, "mittel": 10.083, "median": 10.05,
                                    "streuung": 0.085, "beste_drei_am_stueck": 30.25, "schnitt_drei_beste": 10.083,
                                    "statistik_runden": 3, "abgebrochen": False}
    # The double press is no best lap any more, the missed lap no mean of 16 s.
    bests = auswertung("bestzeiten", tmp_path).stdout.splitlines()
    assert bests[2] == "Anna         3       9        9.500  28.12.2026 19:02:00          3          9.500"
    assert bests[6] == "Dieter       1       3       11.100  28.12.2026 19:01:00          2         10.967"
    assert (tmp_path / "f1.rnd").read_bytes() == logs[0]
    assert (tmp_path / "f2.rnd").read_bytes() == logs[1]

"""A club evening of four drivers driven heat by heat with the real
rundomat2 on the terminal, as `plan` says: a double press in the first heat
and a missed lap in the second, corrected in the evening file; `wertung`
equals the standings worked out here from the designed winners and the
logs' own rows, and no command changes a log. The live board in headless
Chromium shows each heat and the next one, and the winner within 1 s of the
lap that reaches the target; the winner's call names the next heat."""
import datetime
import json
import time

from harness import race
from harness.board import LiveBoard
from harness.browser import Browser
from harness.lap_logs import ROW_FIELDS, TITLE_START
from harness.programs import auswertung, program

DRIVERS = ["Anna", "Bert", "Carla", "Dieter"]
TARGET = 4
MINIMUM_LAP = 0.5
# Who wins each heat of the plan, and the heat's special case.
WINNERS = {1: "Anna", 2: "Dieter", 3: "Carla", 4: "Bert", 5: "Anna", 6: "Carla"}
DOUBLE_PRESS_HEAT, MISSED_LAP_HEAT = 1, 2


def planned_heats(folder):
    """The heats as `plan` prints them: (lane 1, lane 2) by heat number."""
    lines = auswertung("plan", folder).stdout.splitlines()
    heats = {}
    for line in lines[1:]:
        if not line.startswith("Lauf "):
            break
        number, rest = line[5:].split(": ", 1)
        first, second = rest.split("  ")[0].split(" gegen ")
        heats[int(number)] = (first.removesuffix(" (Bahn 1)"), second.removesuffix(" (Bahn 2)"))
    return heats


def shown(browser, element):
    return browser.evaluate(f"document.getElementById({json.dumps(element)}).textContent")


def drive_heat(terminal, folder, number, names, browser, heats):
    """One heat in a run of its own: the winner presses first, the loser
    0.3 s later, each second of the race clock, until the winner reaches
    the target; the double press and the missed lap where the heat has them."""
    term = terminal([program("rundomat2")], folder)
    race.answer_dialogue(term, names, TARGET)
    heading = f"Clubabend · Lauf {number} von {len(heats)}: {names[0]} gegen {names[1]}"
    if number < len(heats):
        heading += " · nächster Lauf: " + " gegen ".join(heats[number + 1])
    browser.wait_for(f"document.getElementById('abend').textContent === {json.dumps(heading)}",
                     f"heat {number} on the board", 10, meanwhile=lambda: term.pump(0.002))
    race.start_race(term)
    keys = dict(zip(names, "gG"))
    winner = keys[WINNERS[number]]
    loser = "G" if winner == "g" else "g"
    if number == MISSED_LAP_HEAT:
        # The winner's crossing at 2 s is not pressed: his lap 2 is two laps
        # long, and the loser reaches the target first on the board.
        presses = [(1, winner), (1.3, loser), (2.3, loser), (3, winner), (3.3, loser), (4, winner), (4.3, loser)]
    else:
        presses = [(s + delay, key) for s in range(1, TARGET + 1) for delay, key in ((0, winner), (0.3, loser))]
    for at, key in presses:
        race.wait_race_clock(term, at)
        pressed = time.monotonic()
        race.lap(term, key)
        if race.laps_shown(term, key) == TARGET:
            name = names["gG".index(key)]
            seen = browser.wait_for(f"document.getElementById('sieger').textContent === {json.dumps(name + ' gewinnt')}",
                                    f"the winner of heat {number}", 5, meanwhile=lambda: term.pump(0.002))
            assert seen - pressed < 1.0, f"heat {number}: the winner showed {seen - pressed:.2f} s after the lap"
        if number == DOUBLE_PRESS_HEAT and at == 1:
            race.lap(term, winner)  # the same crossing pressed twice
        if TARGET in (race.laps_shown(term, "g"), race.laps_shown(term, "G")):
            break
    race.leave(term)
    assert term.wait_exit(15) == 0


def logged_tables(path):
    """Every table of a log: its name and rows (lap, lap time, split)."""
    out = []
    for line in path.read_bytes().decode("cp437").split("\r\n"):
        if line.startswith(TITLE_START):
            out.append((line[len(TITLE_START):].split("─")[0], []))
        elif (m := ROW_FIELDS.match(line)) and out:
            out[-1][1].append((int(m.group(1)), float(m.group(2)), float(m.group(3))))
    return out


def counted_laps(rows, missed=None):
    """The lap times as the evening counts them: a row under the minimum lap
    gives its time to the next lap (or goes after the last), the missed lap
    becomes two halves that are never a best lap. (time, estimated) pairs."""
    laps, pending = [], 0.0
    for lap, time, _ in rows:
        if time < MINIMUM_LAP:
            pending += time
            continue
        time += pending
        pending = 0.0
        laps += [(time / 2, True), (time / 2, True)] if lap == missed else [(time, False)]
    return laps


def calls(folder):
    index = folder / "ansagen.txt"
    return [line.split("\t", 1)[1] for line in index.read_text().split("\n")[:-1]] if index.exists() else []


def test_an_evening_driven_heat_by_heat(terminal, tmp_path):
    done = auswertung("neu", "--fahrer", ",".join(DRIVERS), "--runden", str(TARGET), tmp_path)
    assert done.returncode == 0
    heats = planned_heats(tmp_path)
    assert len(heats) == 6
    spoken = tmp_path / "ansagen"
    spoken.mkdir()
    board = LiveBoard(tmp_path, "--ansage-ordner", spoken)
    browser = Browser(board.url)
    try:
        for number, names in heats.items():
            drive_heat(terminal, tmp_path, number, names, browser, heats)
        # The standings as they stand after the last race, before any correction.
        browser.wait_for("document.querySelectorAll('#wertung tr').length === 4", "the standings", 5)
        assert shown(browser, "abend") == "Clubabend · Alle 6 Läufe gefahren"
        # The winners as the board names them, each with the heat after it.
        board_winners = {n: WINNERS[n] if n != MISSED_LAP_HEAT else heats[n][2 - (1 if heats[n][0] == WINNERS[n] else 2)]
                         for n in heats}
        expected = [f"{board_winners[n]} gewinnt" + (". Nächster Lauf: " + " gegen ".join(heats[n + 1]) if n < 6 else "")
                    for n in heats]
        deadline = time.monotonic() + 60
        while [c for c in calls(spoken) if "gewinnt" in c] != expected and time.monotonic() < deadline:
            time.sleep(0.2)
        assert [c for c in calls(spoken) if "gewinnt" in c] == expected
    finally:
        browser.close()
        board.end()

    # The missed lap is lap 2 of the winner of its heat.
    missed_lane = 1 if heats[MISSED_LAP_HEAT][0] == WINNERS[MISSED_LAP_HEAT] else 2
    written = (tmp_path / "rennabend.toml").read_text()
    text = written.replace("# mindestrunde = 0.8  ", f"mindestrunde = {MINIMUM_LAP}  ")
    assert text != written
    text += (f"\n[[korrektur]]\nrennen = {MISSED_LAP_HEAT}\nbahn = {missed_lane}\nrunde = 2\n"
             'aktion = "nachtragen"\ngrund = "übersehen"\n')
    (tmp_path / "rennabend.toml").write_text(text)
    logs = [(tmp_path / name).read_bytes() for name in ("f1.rnd", "f2.rnd")]

    # Worked out from the design: Anna and Carla win two heats each, Bert and
    # Dieter one; Carla beat Anna and Bert beat Dieter in their heats. The
    # missed lap's heat went to the loser on the board and to its winner here.
    tables = [logged_tables(tmp_path / "f1.rnd"), logged_tables(tmp_path / "f2.rnd")]
    best, times = {d: (None, 0) for d in DRIVERS}, {d: [] for d in DRIVERS}
    for number in heats:
        for lane in (0, 1):
            name, rows = tables[lane][number - 1]
            laps = counted_laps(rows, 2 if number == MISSED_LAP_HEAT and lane + 1 == missed_lane else None)
            times[name] += [t for t, _ in laps]
            for t, estimated in laps:
                if not estimated and (best[name][0] is None or t < best[name][0]):
                    best[name] = (t, number)
    expected = [("Carla", 2, 1, 4), ("Anna", 2, 1, 4), ("Bert", 1, 2, 2), ("Dieter", 1, 2, 2)]
    standings = json.loads(auswertung("wertung", "--json", tmp_path).stdout)
    assert [(r["platz"], r["name"], r["rennen"], r["siege"], r["niederlagen"], r["punkte"]) for r in standings] == [
        (place, name, 3, wins, losses, points) for place, (name, wins, losses, points) in enumerate(expected, 1)]
    for row in standings:
        name = row["name"]
        assert (row["beste_runde"], row["beste_runde_rennen"]) == (round(best[name][0], 3), best[name][1]), name
        # The program means its single-precision lap times, the test their decimals: at an exact
        # half of a thousandth the two may round apart.
        assert abs(row["mittel"] - sum(times[name]) / len(times[name])) <= 0.0005 + 1e-9, name
    anna = 0 if heats[DOUBLE_PRESS_HEAT][0] == "Anna" else 1
    press = f"{tables[anna][DOUBLE_PRESS_HEAT - 1][1][1][1]:.3f}".rstrip("0").rstrip(".").replace(".", ",")
    assert standings[1]["korrekturen"] == [f"Rennen 1: Runde 2 gestrichen: {press} s unter der Mindestrunde 0,5 s"]
    text = auswertung("wertung", tmp_path).stdout
    named = heats[MISSED_LAP_HEAT][2 - missed_lane]
    assert (f"Rennen {MISSED_LAP_HEAT}: gewertet {WINNERS[MISSED_LAP_HEAT]} als Sieger, das Rennprogramm nannte "
            f"{named} (nach den Korrekturen)") in text.splitlines()
    plan = auswertung("plan", tmp_path).stdout.splitlines()
    results = {DOUBLE_PRESS_HEAT: "3:2", MISSED_LAP_HEAT: "4:4"}
    assert [line.split("  ")[-1].strip() for line in plan[1:7]] == [
        f"Rennen {n}: {WINNERS[n]} gewinnt {results.get(n, '4:3')}" for n in range(1, 7)]
    for command in ("liste", "runden", "csv", "json", "bestzeiten", "plan", "wertung"):
        assert auswertung(command, tmp_path).returncode == 0, command
    assert [(tmp_path / name).read_bytes() for name in ("f1.rnd", "f2.rnd")] == logs
    assert datetime.date.today().isoformat() in (tmp_path / "rennabend.toml").read_text()

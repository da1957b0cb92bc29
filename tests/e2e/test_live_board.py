"""rundomat-auswertung live beside the real rundomat2: every lap key shows
its new lap count and time in three headless Chromium browsers within half
a second, read from their DOM; each lap is called out once, in order, a
burst of laps does not pile up routine calls but keeps every new best, and
the close calls the winner; the next race ("j") is a new race on the page
and the logs' close ends it; the server serves nothing but its
routes, never writes or locks a log, and a taken port is one clear line."""

import fcntl
import json
import os
import re
import signal
import socket as socketlib
import subprocess
import time

import pytest

from harness import lap_logs, race
from harness.browser import Browser
from harness.lap_logs import ROW_FIELDS, TITLE_START
from harness.namespaces import own_dev, tool, with_mounts
from harness.programs import program, wait_until

NAMES = ("Anna", "<i>Bo</i>")
LANE = {"g": 1, "G": 2}
DOM_LIMIT = 0.5


def log_rows(path):
    """(lap, lap time) of every row of the log's last table, as written."""
    tables = path.read_bytes().decode("cp437").split(TITLE_START)
    rows = []
    for line in tables[-1].split("\r\n"):
        if m := ROW_FIELDS.match(line):
            rows.append((int(m.group(1)), m.group(2).strip()))
    return rows


def shown_time(logged):
    """How the page writes a time of the log: decimal comma and unit."""
    return logged.replace(".", ",") + " s"


def said_time(logged):
    """How a call says it: to the hundredth, half away from zero."""
    thousandths = round(abs(float(logged)) * 1000)
    hundredths = (thousandths + 5) // 10
    return f"{hundredths // 100} Komma {hundredths % 100:02d}"


def field(lane, name):
    return f"document.querySelector('#bahn-{lane} .{name}').textContent"


def calls(folder):
    """The texts of the calls spoken so far; a line still being written is
    not one yet."""
    index = folder / "ansagen.txt"
    lines = index.read_text().split("\n")[:-1] if index.exists() else []
    return [line.split("\t", 1)[1] for line in lines]


@pytest.fixture
def board_and_browsers(tmp_path, live_board):
    spoken = tmp_path / "ansagen"
    spoken.mkdir()
    board = live_board(tmp_path, "--ansage-ordner", spoken)
    browsers = []
    try:
        browsers = [Browser(board.url) for _ in range(3)]
        for browser in browsers:
            browser.wait_for("document.getElementById('verbindung').textContent === ''", "the event stream")
        yield board, browsers, spoken
    finally:
        for browser in browsers:
            browser.close()


def reading(term):
    """What keeps the race program going while the test looks elsewhere: its
    terminal read on, so that its output never fills the pty."""
    return lambda: term.pump(0.002)


def press_lap(term, key, folder, browsers):
    """One lap key; returns the seconds until every browser showed the new
    count, and the row the race program wrote."""
    lane = LANE[key]
    log = folder / f"f{lane}.rnd"
    expected = len(log_rows(log)) + 1
    pressed = time.monotonic()
    term.type(key)
    seen = [b.wait_for(f"{field(lane, 'runden')} === '{expected}'", f"lap {expected} of lane {lane}",
                       meanwhile=reading(term))
            for b in browsers]
    row = log_rows(log)[-1]
    assert row[0] == expected
    for browser in browsers:
        assert browser.evaluate(field(lane, "letzte")) == shown_time(row[1])
    return max(seen) - pressed, row


def test_laps_reach_three_browsers_at_once_and_are_called_one_at_a_time(board_and_browsers, tmp_path, terminal):
    board, browsers, spoken = board_and_browsers
    term = terminal([program("rundomat2")], tmp_path)
    race.answer_dialogue(term, NAMES)
    for browser in browsers:
        browser.wait_for(f"{field(2, 'name')} === {json.dumps(NAMES[1])}", "the names")
        # A name is text on the page, never markup.
        assert browser.evaluate("document.querySelector('#bahn-2 .name').children.length") == 0
        assert browser.evaluate(field(1, "name")) == NAMES[0]
        # Everything the page loaded came from the board itself.
        assert browser.evaluate("performance.getEntriesByType('resource')"
                                ".every(e => e.name.startsWith(location.origin + '/'))")
        assert browser.evaluate("document.querySelectorAll('script[src], link[rel=stylesheet], img').length") == 0
    race.start_race(term)

    # Laps far enough apart for each call to be spoken before the next lap.
    delays = []
    expected_calls = []
    best = None
    for key in "gGgGgg":
        delay, (lap, logged) = press_lap(term, key, tmp_path, browsers)
        delays.append(delay)
        lane = LANE[key]
        # A new best is the race's best so far, on either lane.
        new_best = best is not None and float(logged) < best
        best = float(logged) if best is None else min(best, float(logged))
        expected_calls.append(f"{NAMES[lane - 1]}, " + ("neue Bestzeit, " if new_best else "") + said_time(logged))
        for browser in browsers:
            # The chart has grown by the lap, and a new best lap is lit up.
            assert browser.evaluate(f"document.querySelector('#kurve .linie{lane}').getAttribute('points')"
                                    ".split(' ').length") == lap
            if new_best:
                assert browser.evaluate(f"document.querySelector('#bahn-{lane} .beste').classList.contains('neu')")
        wait_until(lambda: len(calls(spoken)) == len(expected_calls), f"the call of lap {lap}",
                   meanwhile=reading(term))
    assert max(delays) < DOM_LIMIT, delays
    assert calls(spoken) == expected_calls

    # A burst: ten laps while one call is spoken. Every new best of the race
    # among them is called, in order; of the routine laps only the newest
    # few, the last lap's among them; nothing comes after.
    first = len(log_rows(tmp_path / "f1.rnd")) + 1
    for _ in range(10):
        term.type("g")
        term.pump(0.03)
    last = first + 9
    wait_until(lambda: len(log_rows(tmp_path / "f1.rnd")) == last, "the burst's rows", meanwhile=reading(term))
    for browser in browsers:
        browser.wait_for(f"{field(1, 'runden')} === '{last}'", "the last lap of the burst", meanwhile=reading(term))
    rows = log_rows(tmp_path / "f1.rnd")[first - 1:]
    bests = []
    last_call = None
    for _, logged in rows:
        last_call = f"Anna, {said_time(logged)}"
        if float(logged) < best:
            best = float(logged)
            last_call = f"Anna, neue Bestzeit, {said_time(logged)}"
            bests.append(last_call)
    wait_until(lambda: last_call in calls(spoken)[len(expected_calls):], "the call of the burst's last lap", 30,
               meanwhile=reading(term))
    quiet_until = time.monotonic() + 3  # nothing more comes after the last lap's call
    wait_until(lambda: time.monotonic() > quiet_until, "a quiet while", meanwhile=reading(term))
    burst = calls(spoken)[len(expected_calls):]
    assert [c for c in burst if "Bestzeit" in c] == bests, burst
    assert 1 <= len(burst) - len(bests) <= 4, burst
    expected_calls += burst

    # "j": the race is closed and the next one set up, a new table in each
    # log; the page shows the new race with no laps.
    race.finish(term, again=True)
    # The close names the winner: more laps on lane 1.
    wait_until(lambda: calls(spoken)[len(expected_calls):] == ["Anna gewinnt"], "the winner's call",
               meanwhile=reading(term))
    for browser in browsers:
        browser.wait_for(f"{field(1, 'runden')} === '0' && {field(2, 'runden')} === '0' && "
                         f"{field(1, 'letzte')} === '–' && !document.getElementById('rennen').textContent"
                         ".endsWith('beendet')", "the next race", meanwhile=reading(term))
    assert [race.log_tables(tmp_path / name) for name in ("f1.rnd", "f2.rnd")] == [2, 2]
    # "b" in stop mode closes the logs: the race shows as ended.
    term.type("b")
    for browser in browsers:
        browser.wait_for("document.getElementById('rennen').textContent.endsWith('beendet')", "the race's end",
                         meanwhile=reading(term))
    term.wait_text(race.FAREWELL_WORD)
    term.type(race.PAUSE_KEY)
    assert term.wait_exit() == 0
    status, out, err = board.end(signal.SIGINT)
    assert (status, err) == (0, "")
    assert out.endswith("Live-Anzeige beendet.\n")


def test_only_the_routes_no_write_no_lock_and_a_taken_port(tmp_path, live_board):
    table = "".join(line + "\r\n" for line in [
        "┌─Rundomatika⌐─Cem─────────┐", "│Vom: 12-24-2026 05:00:00      │", "│Runde  Rundenzeit Zwischenzeit│",
        "├──────────────────────────────┤", "│  1        12.340       12.340│"]).encode("cp437")
    log = tmp_path / "f1.rnd"
    log.write_bytes(table)
    before = os.stat(log)
    board = live_board(tmp_path)
    for target, status in (("/f1.rnd", 404), ("/../f1.rnd", 404), ("/%2e%2e/f1.rnd", 404), ("/ORDNER", 404),
                           ("/" + "a" * 12000, 414), ("/" + "a" * 100000, 414), ("/stand.json", 200)):
        got, body = board.get(target)
        assert got == status, target
        assert b"Rundomatika" not in body, target
    state = json.loads(board.get("/stand.json")[1])
    assert state["bahnen"][0]["name"] == "Cem" and state["bahnen"][0]["letzte"] == 12.34
    # A page of another name that was pointed at this computer reads nothing.
    assert board.get("/stand.json", host=f"rennen.example:{board.port}") == (
        403, "Die Anzeige antwortet nur unter ihrer eigenen Adresse.\n".encode())
    assert board.get("/stand.json", host=f"localhost:{board.port}")[0] == 200

    # The log is open for reading only, and another program can lock it.
    opened = [fd for fd in os.listdir(f"/proc/{board.process.pid}/fd")
              if os.path.realpath(f"/proc/{board.process.pid}/fd/{fd}") == str(log)]
    assert opened
    for fd in opened:
        flags = int(re.search(r"flags:\s+(\d+)", open(f"/proc/{board.process.pid}/fdinfo/{fd}").read()).group(1), 8)
        assert flags & os.O_ACCMODE == os.O_RDONLY
    with open(log, "rb") as f:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)

    taken = subprocess.run([str(program("rundomat-auswertung")), "live", "--port", str(board.port), str(tmp_path)],
                           capture_output=True, text=True, timeout=15)
    assert taken.returncode == 1
    assert taken.stderr == f"rundomat-auswertung live: Port {board.port} ist schon belegt (127.0.0.1:{board.port}).\n"
    assert taken.stdout == ""

    status, out, err = board.end(signal.SIGTERM)
    assert (status, err) == (0, "")
    after = os.stat(log)
    assert log.read_bytes() == table
    assert (after.st_mtime_ns, after.st_size) == (before.st_mtime_ns, before.st_size)


@pytest.mark.parametrize("nodes, socket", [("", False), ("pcmC0D0p", False), ("", True)],
                         ids=["nothing", "a node nobody answers on", "a sound server's socket nobody answers on"])
def test_without_a_sound_device_the_calls_are_silent_and_said_so_once(tmp_path, live_board, nodes, socket):
    scratch = tmp_path / "dev"
    scratch.mkdir()
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_RUNTIME_DIR", "PULSE_SERVER")}
    if socket:
        runtime = tmp_path / "runtime"
        (runtime / "pulse").mkdir(parents=True)
        unix = socketlib.socket(socketlib.AF_UNIX)
        unix.bind(str(runtime / "pulse" / "native"))
        unix.close()
        env["XDG_RUNTIME_DIR"] = str(runtime)
    wrapper = with_mounts(own_dev(scratch, nodes.split()), [])
    logs = tmp_path / "logs"
    logs.mkdir()
    board = live_board(logs, "--ansage", wrapper=wrapper, env=env)
    assert board.get("/stand.json")[0] == 200
    status, out, err = board.end()
    assert status == 0
    assert err == "rundomat-auswertung live: Kein Tonausgabegerät gefunden, die Ansagen bleiben stumm.\n"


def test_only_laps_counted_while_it_runs_are_called(tmp_path, live_board):
    """Not the laps a log held at the start, nor those of a log put in its
    place; the laps appended after either are."""
    def table(laps):
        lines = ["┌─Rundomatika⌐─Cem─────────┐", "│Vom: 12-24-2026 05:00:00      │",
                 "│Runde  Rundenzeit Zwischenzeit│", "├──────────────────────────────┤"]
        lines += [f"│{lap:3d}    {10 + lap:10.3f}   {lap * 10:10.3f}│" for lap in range(1, laps + 1)]
        return "".join(line + "\r\n" for line in lines).encode("cp437")

    def append_row(lap):
        with open(log, "ab") as f:
            f.write(f"│{lap:3d}        13.000   {lap * 10:10.3f}│\r\n".encode("cp437"))

    log = tmp_path / "f1.rnd"
    log.write_bytes(table(2))
    spoken = tmp_path / "ansagen"
    spoken.mkdir()
    board = live_board(tmp_path, "--ansage-ordner", spoken)
    append_row(3)
    wait_until(lambda: calls(spoken) == ["Cem, 13 Komma 00"], "the call of lap 3")
    replacement = tmp_path / "f1.neu"
    replacement.write_bytes(table(5))
    replacement.rename(log)
    wait_until(lambda: json.loads(board.get("/stand.json")[1])["bahnen"][0]["runden"] == 5, "the replaced log")
    append_row(6)
    wait_until(lambda: len(calls(spoken)) == 2, "the call of lap 6")
    assert calls(spoken) == ["Cem, 13 Komma 00", "Cem, 13 Komma 00"]
    assert board.end()[0] == 0


def qr_code_text(lines, scratch):
    """What a QR code drawn in half blocks on black-on-white lines says, read
    by zbarimg from an image of it."""
    halves = {" ": (0, 0), "▄": (0, 1), "▀": (1, 0), "█": (1, 1)}
    modules = []
    for line in lines:
        cells = [halves[c] for c in re.sub(r"\x1b\[[0-9;]*m", "", line)]
        modules += [[top for top, _ in cells], [bottom for _, bottom in cells]]
    scale = 4
    pixels = b"".join(bytes(0 if dark else 255 for dark in row for _ in range(scale)) * scale for row in modules)
    image = scratch / "code.pgm"
    image.write_bytes(b"P5 %d %d 255\n" % (len(modules[0]) * scale, len(modules) * scale) + pixels)
    read = subprocess.run([tool("zbarimg"), "-q", "--raw", str(image)], capture_output=True, text=True, timeout=30)
    assert read.returncode == 0, read.stderr
    return read.stdout.strip()


def two_networks():
    """Shell commands for a network namespace of its own: two networks, the
    default route through the second."""
    ip = tool("ip")
    return "\n".join([f"{ip} link add v0 type veth peer name v1",
                      f"{ip} addr add 10.77.0.5/24 dev v0", f"{ip} link set v0 up",
                      f"{ip} addr add 192.168.77.5/24 dev v1", f"{ip} link set v1 up",
                      f"{ip} route add default via 192.168.77.1 dev v1"])


@pytest.mark.parametrize("networks, listed, coded", [
    (two_networks, ["http://192.168.77.5:{port}/", "http://10.77.0.5:{port}/"], "http://192.168.77.5:{port}/"),
    (lambda: "", [], None),
], ids=["two networks", "none"])
def test_on_all_addresses_the_page_is_given_with_each_network_address_and_a_code(tmp_path, live_board, networks, listed, coded):
    wrapper = [tool("unshare"), "--net", "--map-root-user", "--", tool("sh"), "-ec", networks() + '\nexec "$@"', "nets"]
    board = live_board(tmp_path, "--adresse", "0.0.0.0", wrapper=wrapper)
    status, out, err = board.end()
    assert (status, err) == (0, "")
    lines = out.split("\n")
    assert lines[-2:] == ["Live-Anzeige beendet.", ""]
    if not coded:
        assert lines[:-2] == ["Im Netz: dieser Rechner hat dort keine Adresse, die Seite ist nur hier zu sehen."]
        return
    expected = [f"Im Netz unter {url.format(port=board.port)}" for url in listed]
    expected.append(f"Mit dem Telefon: den Code scannen ({coded.format(port=board.port)})")
    assert lines[:len(expected)] == expected
    code = lines[len(expected):-2]
    assert code and all(line.startswith("\x1b[30;107m") and line.endswith("\x1b[0m") for line in code)
    assert qr_code_text(code, tmp_path) == coded.format(port=board.port)


CEM = "".join(line + "\r\n" for line in [
    "┌─Rundomatika⌐─Cem─────────┐", "│Vom: 12-24-2026 05:00:00      │", "│Runde  Rundenzeit Zwischenzeit│",
    "├──────────────────────────────┤", "│  1        12.340       12.340│"]).encode("cp437")


def unreadable_for_the_board(path):
    """A log the board may not read, as root too: owned by a user that the
    board's user namespace does not map, so root's privileges do not reach
    it. Returns the wrapper that the board runs in."""
    path.write_bytes(CEM)
    if os.geteuid() != 0:
        path.chmod(0)
        return []
    os.chown(path, 12345, 12345)
    path.chmod(0o600)
    return [tool("unshare"), "--map-root-user", "--"]


@pytest.mark.parametrize("kind, reason", [
    ("fifo", "keine gewöhnliche Datei"), ("folder", "ist ein Ordner"), ("denied", "Zugriff verweigert")])
def test_a_log_the_board_cannot_read_is_told_at_once_and_read_once_it_can(tmp_path, live_board, kind, reason):
    log = tmp_path / "f1.rnd"
    wrapper = []
    if kind == "fifo":
        os.mkfifo(log)
    elif kind == "folder":
        log.mkdir()
    else:
        wrapper = unreadable_for_the_board(log)
    (tmp_path / "f2.rnd").write_bytes(CEM.replace(b"Cem", b"Ida"))
    board = live_board(tmp_path, wrapper=wrapper)
    state = json.loads(board.get("/stand.json")[1])
    assert state["bahnen"][0] is None and state["bahnen"][1]["name"] == "Ida"
    # Once readable, the lane is followed.
    if log.is_dir():
        log.rmdir()
    else:
        log.unlink()
    log.write_bytes(CEM)
    wait_until(lambda: (json.loads(board.get("/stand.json")[1])["bahnen"][0] or {}).get("name") == "Cem",
               "the lane once its log can be read")
    status, out, err = board.end()
    assert status == 0
    # Told before the page's address, and once, however often the board looked.
    assert err == f"rundomat-auswertung live: {log}: {reason}; die Bahn bleibt leer, bis dort eine lesbare Datei steht.\n"


def test_calls_as_files_need_no_sound_device_and_a_folder_not_writable_is_told(tmp_path, live_board):
    """Without any sound device or server the calls still go into the folder,
    silently; a read-only folder is one line on stderr at the start, status 1."""
    scratch = tmp_path / "dev"
    scratch.mkdir()
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_RUNTIME_DIR", "PULSE_SERVER")}
    spoken = tmp_path / "ansagen"
    spoken.mkdir()
    log = tmp_path / "f1.rnd"
    log.write_bytes(lap_logs.table("Cem", "12-24-2026", "05:00:00", [12.0], summary=False))
    board = live_board(tmp_path, "--ansage-ordner", spoken, wrapper=with_mounts(own_dev(scratch, []), []), env=env)
    with open(log, "ab") as f:
        f.write((lap_logs.lap_row(2, 13.0, 25.0) + "\r\n").encode("cp437"))
    wait_until(lambda: calls(spoken) == ["Cem, 13 Komma 00"], "the call of lap 2")
    status, out, err = board.end()
    assert (status, err) == (0, "")

    read_only = with_mounts(f"mount --bind '{spoken}' '{spoken}'\nmount -o remount,bind,ro '{spoken}'", [])
    refused = subprocess.run([*read_only, str(program("rundomat-auswertung")), "live", "--port", "0",
                              "--ansage-ordner", str(spoken), str(tmp_path)],
                             capture_output=True, text=True, timeout=15)
    assert (refused.returncode, refused.stdout) == (1, "")
    assert refused.stderr == (f"rundomat-auswertung live: Ordner {spoken} kann nicht beschrieben werden "
                              "(Dateisystem nur lesbar).\n")

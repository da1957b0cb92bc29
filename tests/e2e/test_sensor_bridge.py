"""rundomat-sensor with a pseudo-terminal pair standing in for the sensor's
serial line and the real rundomat2 in the bridge's own pseudo-terminal:
lines sent at known moments become lap rows with the race program's own
clock arithmetic for keys that arrive within 5 ms; bounces within the
hold-off and a stuck lane's signals do not count, and the record tells each
one; the operator's keys, a resize, the device unplugged and plugged again,
SIGTERM and the exit statuses."""

import ctypes
import os
import re
import resource
import signal
import struct
import subprocess
import time

import pytest

from harness import race
from harness.namespaces import with_mounts
from harness.programs import program
from harness.sensor_device import SensorDevice, lap_row_fields, rows_fit_moments
from harness.terminal import shell_status

# Every lap key reaches the race program within this many seconds of its line.
KEY_WITHIN = 0.005
RECORD_ROW = re.compile(r"^[0-9]+\.[0-9]{6} [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6} ([12]) "
                        r"(-|[0-9]+) (-|[0-9]+\.[0-9]{6}) (Runde|Sperrzeit|gestört|stumm)( frei)?$")


@pytest.fixture
def device(tmp_path):
    dev = SensorDevice(tmp_path)
    yield dev
    dev.close()


def bridge(terminal, folder, device, *options, target=("--", program("rundomat2"))):
    term = terminal([program("rundomat-sensor"), "--seriell", device.path, *options, *target], folder,
                    stderr=folder / "sensor.err")
    term.said = lambda: (folder / "sensor.err").read_text(encoding="utf-8")
    return term


def wait_laps(term, key, count):
    term.wait_for(lambda: race.laps_shown(term, key) == count, f"lap {count} of {key!r} on the board")


def start_race(term):
    """The countdown ended; returns when the race clock runs, with the moment
    "...los!!!" showed, when the race program reads its start."""
    race.end_countdown(term)
    term.wait_for(lambda: term.text_at(race.CALL_ROW, race.CALL_COLUMN, 9) == "...los!!!", "'...los!!!'", 15)
    started = time.time()
    term.wait_for(lambda: (race.race_clock(term) or 0) > 0, "the race clock running", 15)
    return started


def pause_until(moment):
    """The sensor's spacing is what is checked: lines go at set moments."""
    time.sleep(max(0.0, moment - time.time()))


def test_lines_become_laps_with_the_race_programs_times_and_the_record_tells_each(terminal, tmp_path, device):
    record = tmp_path / "sensor.log"
    term = bridge(terminal, tmp_path, device, "--sperre", "0.5", "--protokoll", record)
    race.answer_dialogue(term, ("Anna", "Bert"))
    started = start_race(term)
    sent = {"g": [], "G": []}

    t0 = device.send("1")
    sent["g"].append(t0)
    wait_laps(term, "g", 1)
    pause_until(t0 + 0.2)
    device.send("1")  # a bounce within the hold-off
    pause_until(t0 + 0.8)
    sent["g"].append(device.send("1"))
    wait_laps(term, "g", 2)
    sent["G"].append(device.send("2"))
    wait_laps(term, "G", 1)
    pause_until(t0 + 1.1)
    device.send("2")  # a second axle
    pause_until(t0 + 1.5)
    both = device.send("1", "2")  # both lanes within a millisecond
    sent["g"].append(both)
    sent["G"].append(both)
    wait_laps(term, "g", 3)
    wait_laps(term, "G", 2)

    # Lane 2's sensor stuck: 25 signals at once. The first counts, the 21st
    # mutes the lane; lane 1 counts on meanwhile.
    pause_until(t0 + 2.6)  # lane 2's signals before more than a second ago
    sent["G"].append(device.send(*["2"] * 25))
    wait_laps(term, "G", 3)
    term.wait_state(lambda: "gestört" in term.said(), "the stuck lane told on stderr")
    sent["g"].append(device.send("1"))
    wait_laps(term, "g", 4)
    device.send("2")
    term.wait_state(lambda: len(record.read_text(encoding="utf-8").splitlines()) == 34, "34 signals in the record")

    # The operator's keys still work: the finish, another race, a resize of
    # the terminal, "b" in stop mode and the farewell.
    race.finish(term, again=True)
    term.resize(20, 70)
    term.wait_text("too small")
    term.resize(30, 80)
    term.wait_text("gefahrene Runden")
    term.type("b")
    term.wait_text(race.FAREWELL_WORD)
    term.type(race.PAUSE_KEY)
    assert term.wait_exit(15) == 0
    assert term.modes() == term.modes_before, "the terminal is not given back as it was"

    for log, key in (("f1.rnd", "g"), ("f2.rnd", "G")):
        # The first table holds the race; the second is that of the race
        # left with "b".
        rows = lap_row_fields(tmp_path / log)[0]
        assert [int(r[0]) for r in rows] == list(range(1, len(sent[key]) + 1)), f"{log}: {rows}"
        assert rows_fit_moments(rows, started, sent[key], KEY_WITHIN), f"{log}: {rows} for lines sent at {sent[key]}"

    lines = record.read_text(encoding="utf-8").splitlines()
    fields = [RECORD_ROW.match(line) for line in lines]
    assert all(fields), "\n".join(line for line, m in zip(lines, fields) if not m)
    told = [(m.group(1), m.group(4)) for m in fields]
    assert told == ([("1", "Runde"), ("1", "Sperrzeit"), ("1", "Runde"), ("2", "Runde"), ("2", "Sperrzeit"),
                     ("1", "Runde"), ("2", "Runde"), ("2", "Runde")] + [("2", "Sperrzeit")] * 19 +
                    [("2", "gestört")] + [("2", "stumm")] * 4 + [("1", "Runde"), ("2", "stumm")])
    # The gap of the bounce to the lap before: 0.2 s as sent, give or take the line's way.
    assert abs(float(fields[1].group(3)) - 0.2) < 0.05
    assert [m.group(3) for m in fields[:1]] == ["-"] and fields[0].group(2) == "-"
    assert term.said().count("gestört") == 1, term.said()


def test_an_unplugged_sensor_is_found_again_and_the_keyboard_works_meanwhile(terminal, tmp_path, device):
    term = bridge(terminal, tmp_path, device, "--sperre", "0.3")
    race.answer_dialogue(term, ("Anna", "Bert"))
    race.start_race(term)
    first = device.send("1")
    wait_laps(term, "g", 1)

    device.unplug()
    term.wait_state(lambda: "getrennt" in term.said(), "the unplugged sensor told")
    term.type("G")
    wait_laps(term, "G", 1)
    device.plug()
    term.wait_state(lambda: "wieder verbunden" in term.said(), "the sensor found again")
    pause_until(first + 0.4)  # the lane's hold-off over
    device.send("READY", "1" + " " * 90 + "junk", "1", "x")  # an overlong line starting like lane 1's
    wait_laps(term, "g", 2)

    os.kill(term.process.pid, signal.SIGTERM)
    assert term.wait_exit(10) == 143
    assert term.modes() == term.modes_before, "the terminal is not given back as it was"
    path = device.path
    assert term.said().splitlines() == [
        f"rundomat-sensor: der Sensor an {path} ist getrennt; sobald er wieder da ist, zählt er weiter",
        f"rundomat-sensor: der Sensor an {path} ist wieder verbunden",
        'rundomat-sensor: vom Sensor eine Zeile, die kein Signal ist: "READY" (Baudrate falsch?); weitere werden '
        "nur gezählt",
        "rundomat-sensor: 3 Zeilen vom Sensor ohne Signal übergangen",
    ]
    assert [len(lap_row_fields(tmp_path / log)[0]) for log in ("f1.rnd", "f2.rnd")] == [2, 1]


def opens_of(folder):
    """An inotify descriptor that sees each open of a file in `folder`, and
    how to count the opens of one name since the last count (counted often:
    an open like the one before that is not read yet is merged with it)."""
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    assert fd >= 0 and libc.inotify_add_watch(fd, os.fsencode(folder), 0x20) >= 0  # IN_OPEN

    def count(name):
        opened = 0
        while True:
            try:
                events = os.read(fd, 65536)
            except BlockingIOError:
                return opened
            while events:
                length = struct.unpack_from("iIII", events)[3]
                opened += events[16:16 + length].rstrip(b"\0") == os.fsencode(name)
                events = events[16 + length:]

    return fd, count


def test_an_unplugged_sensor_is_looked_for_on_a_steady_interval_not_at_each_key(terminal, tmp_path, device):
    term = bridge(terminal, tmp_path, device, target=("--", "sh", "-c", "echo bereit; exec cat"))
    term.wait_text("bereit")  # the child starts once the device is open
    device.unplug()
    term.wait_state(lambda: "getrennt" in term.said(), "the unplugged sensor told")
    # A plain file at the device's path: each open of it is seen, none succeeds.
    stand_in = tmp_path / "stand-in"
    stand_in.write_text("")
    os.replace(stand_in, device.path)
    fd, count = opens_of(tmp_path)
    try:
        count(device.path.name)
        opened, begun = 0, time.monotonic()
        while time.monotonic() - begun < 1.0:
            term.type("x")  # a wakeup of the bridge every 10 ms
            term.pump(0.01)
            opened += count(device.path.name)
    finally:
        os.close(fd)
    assert 3 <= opened <= 6, f"{opened} opens within 1 s"


def ro_uinput_setup(scratch):
    """A /dev whose uinput cannot be written: a read-only tmpfs holding it,
    with this machine's ptys bound in for the sensor."""
    return "\n".join([f"mount -t tmpfs -o mode=755 rundomat-dev '{scratch}'", f"touch '{scratch}/uinput'",
                      f"mkdir '{scratch}/pts'", f"mount --bind /dev/pts '{scratch}/pts'",
                      f"mount -o remount,ro,bind '{scratch}'", f"mount -n --move '{scratch}' /dev"])


def test_faults_at_the_start_and_the_programs_status(tmp_path, device):
    sensor, dev = program("rundomat-sensor"), str(device.path)
    cases = [
        (["--seriell", tmp_path / "nichts", "--", "true"], 1, f"{tmp_path}/nichts gibt es nicht"),
        (["--seriell", "/dev/null", "--", "true"], 1, "/dev/null ist keine serielle Leitung"),
        (["--seriell", dev, "--", tmp_path / "fehlt"], 1, f"{tmp_path}/fehlt lässt sich nicht starten: "),
        (["--seriell", dev, "--protokoll", tmp_path / "fehlt" / "s.log", "--", "true"], 1,
         f"{tmp_path}/fehlt/s.log lässt sich nicht schreiben: "),
        (["--seriell", dev, "--ziel", "x11"], 1, "kein X-Bildschirm: DISPLAY ist nicht gesetzt"),
        (["--seriell", dev], 2, "kein Ziel: -- PROGRAMM oder --ziel x11|uinput (rundomat-sensor --help zeigt die "
                                "Aufrufe)"),
        (["--seriell", dev, "--ziel", "x11", "--", "true"], 2, "--ziel und ein PROGRAMM zugleich"),
        (["--seriell", dev, "--baud", "12345", "--", "true"], 2, "--baud 12345 kann die Leitung nicht"),
        (["--seriell", dev, "--sperre", "-1", "--", "true"], 2, "ungültiger Wert einer Option"),
        (["--ziel", "x11"], 2, "--seriell fehlt"),
        (["--seriell", dev, "--", "sh", "-c", "exit 7"], 7, None),
        (["--seriell", dev, "--", "sh", "-c", "kill -TERM $$"], 143, None),
        (["--seriell", dev, "--", "sh", "-c", "echo aus dem Terminal"], 0, None),
    ]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for args, status, said in cases:
        done = subprocess.run([sensor, *map(str, args)], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=10)
        stderr = done.stderr.decode("utf-8")
        assert shell_status(done.returncode) == status, f"{args}: status {done.returncode}, stderr {stderr!r}"
        if said is None:
            assert stderr == "", f"{args}: {stderr!r}"
        else:
            assert stderr.startswith("rundomat-sensor: " + said) and stderr.count("\n") == 1, f"{args}: {stderr!r}"
    done = subprocess.run([sensor, "--seriell", dev, "--", "sh", "-c", "echo aus dem Terminal"],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    assert done.stdout == b"aus dem Terminal\r\n"

    # Room for the serial line's descriptor but not for the signals' one.
    done = subprocess.run([sensor, "--seriell", dev, "--", "true"], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=10, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4)))
    assert (done.returncode, done.stderr.decode("utf-8")) == (
        1, "rundomat-sensor: die Signale lassen sich nicht empfangen: Too many open files\n")

    scratch = tmp_path / "dev"
    scratch.mkdir()
    done = subprocess.run(with_mounts(ro_uinput_setup(scratch), [sensor, "--seriell", dev, "--ziel", "uinput"]),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    assert (done.returncode, done.stderr.decode("utf-8")) == (
        1, "rundomat-sensor: /dev/uinput ist nicht beschreibbar: als root starten oder einer Gruppe, der "
           "/dev/uinput gehört, das Schreiben erlauben (udev-Regel)\n")

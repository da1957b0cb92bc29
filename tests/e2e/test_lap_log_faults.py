"""Faults of the lap log files, on the real programs: the disk fills during a
race (a small tmpfs), a write goes over the file-size limit, f1.rnd is
read-only, f1.rnd is a FIFO, the folder cannot be written (a read-only
mount), and a second rundomat runs in the same folder. Each ends with its
report line, on the screen and on stderr, waits for a key, ends with status
1, and keeps every byte of the logs written before. A report whose key wait
a signal ends instead still leaves its line on stderr."""
import os
import signal
import time

import pytest

from harness import race
from harness.lap_logs import last_table_state
from harness.namespaces import MountNamespace, tool
from harness.programs import program

FULL = "Diskette/Festplatte voll in Modul RUNDOMAT an Adresse 3000:0070"
NO_ACCESS = "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050"
TAKEN = "Zugriff nicht gestattet in Modul RUNDOMAT an Adresse 3000:0060"
PROMPT = "Beliebige Taste zum Fortsetzen drücken"
# An earlier run's table, which every case must keep.
EARLIER = ("┌─Rundomatika⌐─Alt─────────┐\r\n│Vom: 03-04-2024 20:15:00      │\r\n"
           "│  1        12.340       12.340│\r\n└──┘\r\n").encode("cp437")


@pytest.fixture
def start(terminal, tmp_path):
    """start(name, folder, argv) runs the program in the folder, its stderr
    to `name`.stderr outside it."""
    def run(name, folder, argv):
        term = terminal(argv, folder, stderr=tmp_path / f"{name}.stderr")
        term.stderr_path = tmp_path / f"{name}.stderr"
        return term
    return run


@pytest.fixture
def namespace():
    held = []

    def make(setup):
        held.append(MountNamespace(setup))
        return held[-1]
    yield make
    for space in held:
        space.close()


def dialogue(term):
    """The three replies, typed ahead once the first question shows."""
    term.wait_text("Wieviele Runden")
    term.type("0\rAnna\rBert\r")


def ends_reported(term, line):
    """The line and the prompt on the screen, the program waiting for a key;
    then status 1 and the line on stderr."""
    term.wait_text(line)
    term.wait_text(PROMPT)
    # Still running a while after the prompt: it waits for the key (0.3 s
    # stands for "not at once"; a program that ends unasked does so sooner).
    deadline = time.monotonic() + 0.3
    while time.monotonic() < deadline:
        term.pump(deadline - time.monotonic())
    assert not term.ended(), "the program ended without waiting for a key"
    term.type("x")
    assert term.wait_exit(5) == 1
    assert term.stderr_path.read_text() == line + "\n"


def kept(before, path):
    data = path.read_bytes()
    assert data.startswith(before), f"{path.name} lost bytes written before"
    return data


def test_the_full_disk_keeps_the_rows_written_before(start, namespace, tmp_path):
    # rundomat2, so every key is a lap.
    space = namespace(f"mount -t tmpfs -o size=64k rundomat-test '{tmp_path}'")
    disk = space.path(tmp_path)
    (disk / "f1.rnd").write_bytes(EARLIER)
    term = start("full", tmp_path, space.argv([program("rundomat2")], tmp_path))
    dialogue(term)
    term.wait_text("im Stoppmodus")
    race.start_race(term)
    term.type("ggg")
    f1, f2 = disk / "f1.rnd", disk / "f2.rnd"
    term.wait_state(lambda: f1.read_bytes().count(b"\n") >= 4 + 4 + 3, "three lap rows in f1.rnd")
    f1_before, f2_before = f1.read_bytes(), f2.read_bytes()
    with pytest.raises(OSError) as full, open(disk / "filler", "wb", buffering=0) as filler:
        while True:
            filler.write(bytes(4096))
    assert full.value.errno == 28, full.value
    assert os.statvfs(disk).f_bavail == 0, "the tmpfs still has room"
    # Rows go on into the file's last page until it is full; 200 rows pass it.
    term.type("g" * 200)
    ends_reported(term, FULL)
    data = kept(f1_before, f1)
    assert data.startswith(EARLIER)
    assert f2.read_bytes() == f2_before, "f2.rnd changed, though only participant 1 drove"
    # The row that met the full disk is cut off whole.
    assert data.endswith(b"\n"), "f1.rnd ends inside a row"
    rows, _ = last_table_state(data)
    assert rows > 3


def test_the_file_size_limit_keeps_whole_lines(start, tmp_path):
    # f1.rnd starts with 846 bytes (an earlier table's head and 23 rows), the
    # header of 133 makes 979, the first lap row of 34 makes 1013, and the
    # second does not fit under 1024.
    head = EARLIER.split("│  1".encode("cp437"))[0]
    earlier = head + b"".join(f"│ {i:2d}        12.340       12.340│\r\n".encode("cp437") for i in range(1, 24))
    assert len(earlier) == 846
    (tmp_path / "logs").mkdir()
    f1 = tmp_path / "logs" / "f1.rnd"
    f1.write_bytes(earlier)
    term = start("limited", tmp_path / "logs", [tool("prlimit"), "--fsize=1024", program("rundomat2")])
    dialogue(term)
    term.wait_text("im Stoppmodus")
    race.start_race(term)
    term.type("gg")
    ends_reported(term, FULL)
    data = kept(earlier, f1)
    assert data.endswith(b"\n"), "f1.rnd ends inside a row at the file-size limit"
    assert (len(data), last_table_state(data)[0]) == (1013, 1)


def test_a_read_only_f1_is_reported_and_nothing_is_written(start, tmp_path):
    (tmp_path / "logs").mkdir()
    f1 = tmp_path / "logs" / "f1.rnd"
    f1.write_bytes(EARLIER)
    f1.chmod(0o444)
    term = start("readonly", tmp_path / "logs", [program("rundomat")])
    dialogue(term)
    ends_reported(term, NO_ACCESS)
    assert f1.read_bytes() == EARLIER
    assert not (tmp_path / "logs" / "f2.rnd").exists(), "f2.rnd was made although f1.rnd could not be opened"


@pytest.mark.parametrize("signal_number", [signal.SIGTERM, signal.SIGSEGV], ids=["SIGTERM", "SIGSEGV"])
def test_a_fifo_f1_is_refused_and_a_signal_in_the_wait_keeps_the_line(start, tmp_path, signal_number):
    # SIGTERM ends through the program's end, SIGSEGV past it.
    (tmp_path / "logs").mkdir()
    os.mkfifo(tmp_path / "logs" / "f1.rnd")
    term = start("fifo", tmp_path / "logs", [program("rundomat")])
    dialogue(term)
    term.wait_text(NO_ACCESS)
    term.wait_text(PROMPT)
    assert [p.name for p in (tmp_path / "logs").iterdir()] == ["f1.rnd"]
    os.kill(term.process.pid, signal_number)
    assert term.wait_exit(5) == 128 + signal_number
    assert term.stderr_path.read_text() == NO_ACCESS + "\n"


def test_a_read_only_folder_is_reported_and_left_alone(start, namespace, tmp_path):
    (tmp_path / "earlier").write_bytes(EARLIER)
    folder = tmp_path / "rofs"
    folder.mkdir()
    space = namespace(f"mount -t tmpfs -o size=64k rundomat-test '{folder}'\n"
                      f"cp '{tmp_path}/earlier' '{folder}/f2.rnd'\n"
                      # A user namespace may not remount the tmpfs itself read-only, but a bind of it.
                      f"mount --bind '{folder}' '{folder}'\nmount -o remount,bind,ro '{folder}'")
    term = start("rofolder", folder, space.argv([program("rundomat")], folder))
    dialogue(term)
    ends_reported(term, NO_ACCESS)
    inside = space.path(folder)
    assert [p.name for p in inside.iterdir()] == ["f2.rnd"]
    assert (inside / "f2.rnd").read_bytes() == EARLIER


def test_a_second_rundomat_in_the_folder_leaves_the_first_its_logs(start, tmp_path):
    (tmp_path / "logs").mkdir()
    f1, f2 = tmp_path / "logs" / "f1.rnd", tmp_path / "logs" / "f2.rnd"
    f1.write_bytes(EARLIER)
    first = start("first", tmp_path / "logs", [program("rundomat")])
    dialogue(first)
    first.wait_text("im Stoppmodus")
    f1_before, f2_before = f1.read_bytes(), f2.read_bytes()
    second = start("second", tmp_path / "logs", [program("rundomat")])
    dialogue(second)
    ends_reported(second, TAKEN)
    assert (f1.read_bytes(), f2.read_bytes()) == (f1_before, f2_before), "the second rundomat changed the logs"
    # The first goes on: a race with two laps, then the farewell.
    race.start_race(first)
    race.lap(first, "g", race.LOCKOUT)
    race.lap(first, "g", race.LOCKOUT)
    first.wait_for(lambda: f1.read_bytes().count(b"\n") >= 4 + 4 + 2, "two lap rows in f1.rnd", poll=0.02)
    first.type("s")
    first.wait_text("hat gewonnen!!!")
    race.leave(first)
    assert first.wait_exit() == 0
    data = kept(f1_before, f1)
    assert last_table_state(data) == (2, True)
    assert data.decode("cp437").endswith("┘\r\n") and "└" in data[-34:].decode("cp437")

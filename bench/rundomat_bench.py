#!/usr/bin/python3
"""Benchmark of the real programs: lap-time accuracy beside the clock's own
floor, key-to-screen and key-to-present latency, CPU (the program's and what
it causes in the terminal emulator or the X server) and wakeups in each state
beside a blocking floor, how soon the board's time of day turns, start-up
time and peak memory.

rundomat2 (every press counts) and rundomat (0.3 s lockout) run on the terminal
platform in a pseudo-terminal of 80x30 whose output feeds a terminal emulator
(pyte); lap keys go in at known monotonic times, the lap logs are read back
afterwards. rundomat2 runs once more in the SDL window under an Xvfb of our
own at each of two screen sizes (the window comes up at 1280x960 and at
640x480), with keys sent through XTest and each change of the window seen
through the X damage extension. Beside stop mode, at the same time, the floor
runs: rundomat-clock-floor, a loop that blocks until the time of day turns and
then writes it, in a pseudo-terminal of its own and in a window of the same
size under an Xvfb of its own.

Prints one table with the goals beside the figures. It never fails on a
figure; it exits non-zero only when a run itself breaks (a tool missing, the
program not answering, fewer laps logged than sent).
"""

import argparse
import ctypes
import datetime
import fcntl
import math
import os
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

# The terminal emulator of the end-to-end harness, so both read the screen alike.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import race as steps  # noqa: E402
from harness.terminal import Screen, Stream  # noqa: E402
from harness.xvfb import Xvfb  # noqa: E402

ROWS, COLUMNS = 30, 80
# The PC timer: 18.2 ticks a second.
TICK_SECONDS = 65536 / 1193180
# The board's rows and fields as the end-to-end harness knows them, and its race steps.
LAPS_ROW, CALL_ROW, CALL_COLUMN, PAUSE_KEY = steps.LAPS_ROW, steps.CALL_ROW, steps.CALL_COLUMN, steps.PAUSE_KEY
# Each lane's field on the row of "gefahrene Runden", first and last column.
LAPS_FIELD = {key: (column, column + steps.FIELD_WIDTH - 1) for key, column in steps.LANE_COLUMN.items()}
LOG_FILE = {"g": "f1.rnd", "G": "f2.rnd"}
# The board's time of day: row 4 from column 57, eight characters.
TIME_ROW, TIME_COLUMN, TIME_LENGTH = 4, 57, 8
# Stop mode's goals, terminal and window alike, and how soon after its turn
# the time of day must be on the board.
STOP_CPU_GOAL, STOP_WAKEUP_GOAL, TURN_GOAL_MS = 0.05, 2, 5
# The floor runs this long before it is measured: past its start and first turn.
FLOOR_SETTLE_SECONDS = 1.5


class BenchError(Exception):
    """A run that broke: the benchmark cannot give its figures."""


# ---------------------------------------------------------------- the parts


def lap_schedule(laps, seed, gap_min, gap_max):
    """The presses of one run: (gap since the previous press, key), from a
    fixed seed, so every run and every program gets the same presses."""
    rng = random.Random(seed)
    return [(rng.uniform(gap_min, gap_max), rng.choice("gG")) for _ in range(laps)]


def percentile(values, p):
    """Nearest-rank percentile: the smallest value with p per cent at or below it."""
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100 * len(ordered)))
    return ordered[rank - 1]


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    return (ordered[(n - 1) // 2] + ordered[n // 2]) / 2


def single(x):
    """x rounded to IEEE single precision, as the program stores race data."""
    return struct.unpack("f", struct.pack("f", x))[0]


def lap_rows(log_bytes):
    """(lapsDriven, lastLap, splitTime) of every lap row of the last table in a
    lap log. A row is │, three numbers (a too wide one with "%" in front), │."""
    text = log_bytes.decode("cp437")
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    tables = [i for i, line in enumerate(lines) if line.startswith("┌─Rundomatika⌐─")]
    if not tables:
        raise BenchError("the lap log holds no table")
    rows = []
    for line in lines[tables[-1]:]:
        if not (line.startswith("│") and line.endswith("│")):
            continue
        fields = line[1:-1].split()
        if len(fields) == 3 and all(re.fullmatch(r"%?-?\d+(\.\d+)?", f) for f in fields):
            laps, last, split = (float(f.lstrip("%")) for f in fields)
            rows.append((int(laps), last, split))
    return rows


def lap_errors(write_times, logged_laps):
    """Logged lastLap minus the true interval between the two key writes of the
    lane, in ms, from the second lap on (the first runs from the start, whose
    moment only the program knows)."""
    return [
        (logged_laps[k] - (write_times[k] - write_times[k - 1])) * 1000
        for k in range(1, len(write_times))
    ]


def modelled_laps(write_times_of_day, start_time_of_day, reading):
    """The lastLap values that a clock giving reading(t) would have logged for
    the same presses: split and lap computed in single precision as the race
    does, rounded like the log."""
    start = reading(start_time_of_day)
    laps, previous_split = [], 0.0
    for t in write_times_of_day:
        split = single(reading(t) - start)
        laps.append(round(single(split - previous_split), 3))
        previous_split = split
    return laps


def tick_clock_laps(write_times_of_day, start_time_of_day):
    """A clock of 18.2 ticks a second: each reading floored to a tick and kept
    in single precision."""
    return modelled_laps(write_times_of_day, start_time_of_day,
                         lambda t: single(math.floor(t / TICK_SECONDS) * TICK_SECONDS))


def floor_clock_laps(write_times_of_day, start_time_of_day):
    """The clock arithmetic alone: each reading the time of day in whole
    hundredths, divided by 100 in single precision as ClockSeconds does. No
    program can do better."""
    return modelled_laps(write_times_of_day, start_time_of_day, lambda t: single(math.floor(t * 100) / 100))


def lap_errors_from_start(write_times, logged_laps, started):
    """As lap_errors, the first lap included: it runs from `started`."""
    return [(logged_laps[0] - (write_times[0] - started)) * 1000] + lap_errors(write_times, logged_laps)


def turn_lateness(times_of_day):
    """Milliseconds from the turn of the board's time of day to each moment
    (seconds of the day) the turned text was seen. The text rounds to the
    second, so it turns at each half second."""
    return [((t - 0.5) % 1.0) * 1000 for t in times_of_day]


def spread(values, digits=2):
    """Median and the range of a few measurement windows."""
    return f"{median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def summary(values):
    return {"median": median(values), "p99": percentile(values, 99), "max": max(values), "n": len(values)}


# ------------------------------------------------------------- the programs


def read_cpu_seconds(pid):
    """The time all threads of the process ran, from each thread's
    schedstat in nanoseconds: utime and stime count in ticks of 10 ms, too
    coarse for a program that runs 0.1 ms a second."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return total / 1e9


def read_peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise BenchError("no VmHWM in /proc/%d/status" % pid)


def read_voluntary_switches(pid):
    """Voluntary context switches of all threads of the process: each one is
    a wait that blocked, so per second they count the wakeups."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return total


class CpuMeter:
    """Per cent of one core that a process used since it was started, the
    per cent used beside it by `other` (a pid, or None for this benchmark
    process, which runs the terminal emulator), and its wakeups a second."""

    def __init__(self, pid, other=None):
        self.pid = pid
        self.other = other
        self.start_wall = time.monotonic()
        self.start_cpu = read_cpu_seconds(pid)
        self.start_other = self.other_seconds()
        self.start_switches = read_voluntary_switches(pid)

    def other_seconds(self):
        return read_cpu_seconds(os.getpid() if self.other is None else self.other)

    def elapsed(self):
        return time.monotonic() - self.start_wall

    def percent(self):
        return 100 * (read_cpu_seconds(self.pid) - self.start_cpu) / self.elapsed()

    def reading(self):
        """(per cent, per cent beside, wakeups a second) since the start."""
        elapsed = self.elapsed()
        return (100 * (read_cpu_seconds(self.pid) - self.start_cpu) / elapsed,
                100 * (self.other_seconds() - self.start_other) / elapsed,
                (read_voluntary_switches(self.pid) - self.start_switches) / elapsed)


def windows_summary(readings):
    """The three figures of a few windows, each as median (min–max)."""
    return {name: [r[i] for r in readings] for i, name in enumerate(("cpu", "beside", "wakeups"))}


def program_environment(extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("RUNDOMAT_")}
    if "RUNDOMAT_FONT" in os.environ:
        env["RUNDOMAT_FONT"] = os.environ["RUNDOMAT_FONT"]
    env.update(extra)
    return env


class PtyProgram:
    """A program on the terminal platform in an 80x30 pseudo-terminal. Its
    output is read all the time (a full pty would stall it) into a terminal
    emulator, and every read is stamped with the monotonic clock."""

    def __init__(self, binary, workdir, arguments=()):
        env = program_environment({
            "RUNDOMAT_DISPLAY": "terminal",
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        report_r, report_w = os.pipe()
        pid = os.fork()
        if pid == 0:  # the child: own session, the pty as controlling terminal
            try:
                os.close(self.master)
                os.close(report_r)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.close(slave)
                os.chdir(workdir)
                os.write(report_w, struct.pack("d", time.monotonic()))
                os.close(report_w)
                os.execve(binary, [binary, *arguments], env)
            finally:
                os._exit(127)
        os.close(slave)
        os.close(report_w)
        self.pid = pid
        self.exec_time = struct.unpack("d", os.read(report_r, 8))[0]
        os.close(report_r)
        self.screen = Screen(COLUMNS, ROWS)
        self.stream = Stream(self.screen)
        self.eof = False
        self.arrived = None  # when the last output arrived
        self.status = None

    # -- output

    def pump(self, deadline, until=None):
        """Read output until the deadline, or until `until()` holds after a
        read: then return the moment that read arrived, else None."""
        if until is not None and until():
            return time.monotonic()
        while not self.eof:
            timeout = deadline - time.monotonic()
            if timeout <= 0:
                return None
            readable, _, _ = select.select([self.master], [], [], timeout)
            if not readable:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:  # EIO: the program has closed the terminal
                data = b""
            arrived = time.monotonic()
            self.arrived = arrived
            if not data:
                self.eof = True
                break
            self.stream.feed(data)
            if until is not None and until():
                return arrived
        return None

    def row(self, row):
        line = self.screen.buffer[row - 1]
        return "".join(line[c].data for c in range(COLUMNS))

    def text_at(self, row, column, length):
        return self.row(row)[column - 1:column - 1 + length]

    def shows(self, text):
        return any(text in line for line in self.screen.display)

    # The harness's names, so that its race steps drive this program too;
    # each wait returns the moment the output that met it arrived.
    def wait_for(self, condition, what, timeout=10):
        arrived = self.pump(time.monotonic() + timeout, condition)
        if arrived is None:
            ended = "; the program has closed the terminal" if self.eof else ""
            raise BenchError(f"{what} did not appear within {timeout} s{ended}; the screen:\n"
                             + "\n".join(self.screen.display))
        return arrived

    def wait_text(self, text, timeout=10):
        return self.wait_for(lambda: self.shows(text), repr(text), timeout)

    # -- input

    def type(self, text):
        """Writes the keys; returns the monotonic time just before the write."""
        written = time.monotonic()
        os.write(self.master, text.encode("utf-8"))
        return written

    # -- end

    def wait_exit(self, timeout=15):
        self.pump(time.monotonic() + timeout)
        deadline = time.monotonic() + 5
        while self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
            elif time.monotonic() > deadline:
                raise BenchError("the program did not end")
            else:
                time.sleep(0.01)
        os.close(self.master)
        return self.status

    def kill(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
                self.wait_exit(5)
            except (ProcessLookupError, BenchError):
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                self.status = -9


def quiet_windows(prog, seconds, windows):
    """CPU and wakeups of a state that waits for a key, in windows of `seconds`."""
    readings = []
    for _ in range(windows):
        meter = CpuMeter(prog.pid)
        prog.pump(time.monotonic() + seconds)
        readings.append(meter.reading())
    return windows_summary(readings)


def terminal_stop_mode(prog, floor_binary, args, offset):
    """Stop mode in windows of the CPU meter, with the floor in a pty of its
    own measured over the same windows; and the moment (time of day) of
    each turn of the board's time of day, as its output arrived."""
    floor = PtyProgram(floor_binary, tempfile.gettempdir(), ("terminal",))
    # Its start (the loader, SDL's libraries) is no part of the floor.
    prog.pump(time.monotonic() + FLOOR_SETTLE_SECONDS)
    shown = prog.text_at(TIME_ROW, TIME_COLUMN, TIME_LENGTH)
    turns = []

    def turned():
        nonlocal shown
        text = prog.text_at(TIME_ROW, TIME_COLUMN, TIME_LENGTH)
        if text != shown:
            shown = text
            turns.append(prog.arrived + offset)
        return False

    stop, beside_floor = [], []
    try:
        for _ in range(args.cpu_windows):
            meter, floor_meter = CpuMeter(prog.pid), CpuMeter(floor.pid)
            prog.pump(time.monotonic() + args.cpu_seconds, turned)
            stop.append(meter.reading())
            beside_floor.append(floor_meter.reading())
    finally:
        floor.kill()
    # The first change may be the board's first present, not a turn.
    return windows_summary(stop), windows_summary(beside_floor), turns[1:]


def run_countdown(prog):
    """Starts the race with "s" and ends every pause with a key. Returns the
    milliseconds from "s" to the countdown's first call on the screen, and
    the moment "...los!!!" showed, just before the race clock starts."""
    written = prog.type("s")
    first = None
    for call in steps.COUNTDOWN_CALLS:
        shown = prog.wait_for(lambda: prog.text_at(CALL_ROW, CALL_COLUMN, len(call)) == call, repr(call), 15)
        if first is None:
            first = (shown - written) * 1000
        prog.type(PAUSE_KEY)
    started = prog.wait_for(lambda: prog.text_at(CALL_ROW, CALL_COLUMN, 9) == "...los!!!", "'...los!!!'", 15)
    return first, started


def terminal_race(binary, schedule, args, measure_cpu, floor_binary, offset):
    """One whole run on the terminal platform: dialogue, stop mode, countdown,
    the scheduled laps, finish, farewell. Returns its raw measurements; with
    `measure_cpu` also the CPU and wakeups of each state and the floor's."""
    workdir = tempfile.mkdtemp(prefix="rundomat-bench-")
    prog = PtyProgram(binary, workdir)
    result = {"workdir": workdir}
    try:
        prog.wait_text("Wieviele Runden")
        if measure_cpu:
            result["line input"] = quiet_windows(prog, args.quiet_seconds, args.cpu_windows)
        steps.answer_dialogue(prog, ("Anna", "Bert"))  # no lap target: the race ends on "s"
        if measure_cpu:
            result["stop"], result["floor"], result["turns"] = terminal_stop_mode(prog, floor_binary, args, offset)

        result["countdown_key"], started = run_countdown(prog)
        meter = CpuMeter(prog.pid)
        race = []
        writes = {"g": [], "G": []}
        latencies, unseen = [], 0
        due = started
        for gap, key in schedule:
            due += gap
            prog.pump(due)
            if measure_cpu and len(race) < args.cpu_windows and meter.elapsed() >= args.cpu_seconds:
                race.append(meter.reading())
                meter = CpuMeter(prog.pid)
            written = prog.type(key)
            writes[key].append(written)
            count = len(writes[key])
            shown = prog.pump(written + 1.0, lambda: steps.laps_shown(prog, key) == count)
            if shown is None:
                unseen += 1
            else:
                latencies.append((shown - written) * 1000)
        if measure_cpu and len(race) < args.cpu_windows:
            raise BenchError(f"the laps last less than {args.cpu_windows} windows of {args.cpu_seconds} s")
        result["race"] = windows_summary(race)

        prog.type("s")
        prog.wait_text("Wollen sie noch")
        if measure_cpu:
            result["finish question"] = quiet_windows(prog, args.quiet_seconds, args.cpu_windows)
        prog.type("n\r")
        prog.wait_text(steps.FAREWELL_WORD)
        if measure_cpu:
            result["farewell"] = quiet_windows(prog, args.farewell_seconds, 1)
        result["peak_rss_kib"] = read_peak_rss_kib(prog.pid)
        prog.type(PAUSE_KEY)
        status = prog.wait_exit()
        if status != 0:
            raise BenchError(f"{os.path.basename(binary)} ended with status {status}")
    finally:
        prog.kill()

    result.update(writes=writes, latencies=latencies, unseen=unseen, started=started)
    result["logged"] = {}
    for key, name in LOG_FILE.items():
        with open(os.path.join(workdir, name), "rb") as f:
            result["logged"][key] = [last for _, last, _ in lap_rows(f.read())]
    return result


def startup_times(binary, runs):
    """Milliseconds from exec to the first question on the pty."""
    times = []
    for _ in range(runs):
        workdir = tempfile.mkdtemp(prefix="rundomat-bench-")
        prog = PtyProgram(binary, workdir)
        try:
            shown = prog.wait_text("Wieviele Runden")
            times.append((shown - prog.exec_time) * 1000)
        finally:
            prog.kill()
            shutil.rmtree(workdir, ignore_errors=True)
    return times


# ------------------------------------------------------------------ the window


class X11Watch:
    """Keys sent through XTest and the changes of one window seen through the
    X damage extension, on a connection of our own (libX11 by ctypes), so a
    key is stamped the moment it leaves and a change the moment the X server
    reports it."""

    DAMAGE_NOTIFY = 0  # XDamageNotify, added to the extension's event base
    RAW_RECTANGLES = 0  # XDamageReportRawRectangles

    def __init__(self, display, window):
        self.x = ctypes.CDLL("libX11.so.6")
        self.damage = ctypes.CDLL("libXdamage.so.1")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        for name in ("XFlush", "XPending", "XConnectionNumber", "XCloseDisplay"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                      ctypes.POINTER(ctypes.c_int)]
        self.damage.XDamageQueryVersion.argtypes = self.damage.XDamageQueryExtension.argtypes
        self.damage.XDamageCreate.restype = ctypes.c_ulong
        self.damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # Errors answer only requests that name the window after it has gone
        # at the program's end; Xlib's default would end the benchmark.
        self.on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        self.x.XSetErrorHandler(self.on_error)
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise BenchError(f"cannot open the display {display}")
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.damage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise BenchError("the X server has no damage extension")
        # The server serves a client only the version that it has asked for.
        major, minor = ctypes.c_int(1), ctypes.c_int(1)
        self.damage.XDamageQueryVersion(self.dpy, ctypes.byref(major), ctypes.byref(minor))
        self.notify = event_base.value + self.DAMAGE_NOTIFY
        self.handle = self.damage.XDamageCreate(self.dpy, window, self.RAW_RECTANGLES)
        self.fd = self.x.XConnectionNumber(self.dpy)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        self.x.XFlush(self.dpy)

    def keycode(self, name):
        return self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))

    def send(self, key):
        """Presses and releases a lap key (Shift around "G"); returns the
        monotonic time just before the press left."""
        codes = [self.keycode("Shift_L")] if key.isupper() else []
        codes.append(self.keycode(key.lower()))
        sent = time.monotonic()
        for code in codes:
            self.xtest.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        for code in reversed(codes):
            self.xtest.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)
        return sent

    def changes(self, deadline):
        """Yields (monotonic time, x, y, width, height) of each damaged
        rectangle until the deadline."""
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, self.event)
                kind = struct.unpack_from("i", self.event, 0)[0]
                if kind == self.notify:
                    # XDamageNotifyEvent on LP64: the area stands at byte 64.
                    x, y, w, h = struct.unpack_from("hhHH", self.event, 64)
                    self.damage.XDamageSubtract(self.dpy, self.handle, 0, 0)
                    yield time.monotonic(), x, y, w, h
            timeout = deadline - time.monotonic()
            if timeout <= 0:
                return
            select.select([self.fd], [], [], timeout)

    def wait_change(self, deadline, hit):
        """The time of the first damaged rectangle for which hit(x, y, w, h)
        holds, or None at the deadline."""
        for at, x, y, w, h in self.changes(deadline):
            if hit(x, y, w, h):
                return at
        return None

    def drain(self):
        for _ in self.changes(time.monotonic()):
            pass

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def xdotool(display, *arguments, timeout=15):
    completed = subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=display),
                               capture_output=True, text=True, timeout=timeout)
    if completed.returncode != 0:
        raise BenchError(f"xdotool {' '.join(arguments)}: {completed.stderr.strip()}")
    return completed.stdout


def lights_on(display):
    """How many lock lights the X server shows (xset q's LED mask)."""
    out = subprocess.run(["xset", "-display", display, "q"], capture_output=True, text=True,
                         timeout=10, check=True).stdout
    match = re.search(r"LED mask:\s*([0-9a-fA-F]+)", out)
    if not match:
        raise BenchError("xset q shows no LED mask")
    return bin(int(match.group(1), 16) & 0x7).count("1")


def wait_lights(display, count, timeout):
    deadline = time.monotonic() + timeout
    while lights_on(display) != count:
        if time.monotonic() > deadline:
            raise BenchError(f"the countdown did not reach {count} lights")
        time.sleep(0.02)


def start_xvfb(workdir, name, screen):
    try:
        return Xvfb(os.path.join(workdir, name), tuple(map(int, screen.split("x"))))
    except AssertionError as e:  # the harness's way to fail
        raise BenchError(str(e)) from None


class WindowFloor:
    """rundomat-clock-floor in a window of the program's size, under an Xvfb
    of its own of the same screen, so neither X server serves the other."""

    def __init__(self, binary, workdir, screen, width, height):
        self.server = start_xvfb(workdir, "xvfb-floor.log", screen)
        env = dict(os.environ, DISPLAY=self.server.display)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen([binary, "window", str(width), str(height)], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        try:
            xdotool(self.server.display, "search", "--sync", "--name", "^rundomat-clock-floor$")
        except BenchError:
            self.close()
            raise
        time.sleep(FLOOR_SETTLE_SECONDS)  # its start is no part of the floor

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.server.kill()


def window_race(binary, screen, schedule, args, floor_binary, offset):
    """A run in the window under an Xvfb of `screen` (WxH): CPU and wakeups in
    each state with the X server's CPU beside them, the floor beside stop
    mode, the turns of the time of day, key to present for "s" in stop mode
    and for every lap key, and the peak memory of the whole run."""
    workdir = tempfile.mkdtemp(prefix="rundomat-bench-")
    server = start_xvfb(workdir, "xvfb.log", screen)
    result = {"workdir": workdir}
    output = open(os.path.join(workdir, "output.txt"), "wb")
    env = program_environment({"RUNDOMAT_DISPLAY": "window", "DISPLAY": server.display})
    env.pop("WAYLAND_DISPLAY", None)
    process = subprocess.Popen([binary], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                               stdout=output, stderr=output)
    d = server.display
    watch = None
    try:
        window = xdotool(d, "search", "--sync", "--name", "^rundomat$").split()[0]
        xdotool(d, "windowfocus", "--sync", window)
        geometry = xdotool(d, "getwindowgeometry", "--shell", window)
        width = int(re.search(r"WIDTH=(\d+)", geometry).group(1))
        height = int(re.search(r"HEIGHT=(\d+)", geometry).group(1))
        result["size"] = f"{width}×{height}"
        scale = min(width // 640, height // 480)
        if scale < 1:
            raise BenchError(f"the window came up at {width}x{height}")
        left, top = (width - 640 * scale) // 2, (height - 480 * scale) // 2
        watch = X11Watch(d, int(window))

        def key(*names):
            xdotool(d, "key", "--delay", "20", *names)

        def field(row, column, length):
            """hit() for the damage of a field of the board."""
            x0, x1 = left + (column - 1) * 8 * scale, left + (column - 1 + length) * 8 * scale
            y0, y1 = top + (row - 1) * 16 * scale, top + row * 16 * scale
            return lambda x, y, w, h: x < x1 and x + w > x0 and y < y1 and y + h > y0

        def measure(seconds, on_time_field=None):
            meter = CpuMeter(process.pid, server.process.pid)
            time_field = field(TIME_ROW, TIME_COLUMN, TIME_LENGTH)
            for at, x, y, w, h in watch.changes(time.monotonic() + seconds):
                if on_time_field is not None and time_field(x, y, w, h):
                    on_time_field(at)
            return meter.reading()

        def quiet(seconds, windows):
            return windows_summary([measure(seconds) for _ in range(windows)])

        time.sleep(0.5)  # the first question drawn
        watch.drain()
        result["line input"] = quiet(args.quiet_seconds, args.cpu_windows)
        xdotool(d, "type", "--delay", "20", "0")
        key("Return")
        xdotool(d, "type", "--delay", "20", "Anna")
        key("Return")
        xdotool(d, "type", "--delay", "20", "Bert")
        key("Return")
        time.sleep(2)  # the pause of one second, then the board
        watch.drain()

        floor = WindowFloor(floor_binary, workdir, screen, width, height)
        # Damage queued meanwhile would be stamped when read, not when it came.
        watch.drain()
        turns, stop, beside_floor = [], [], []
        try:
            for _ in range(args.cpu_windows):
                floor_meter = CpuMeter(floor.process.pid, floor.server.process.pid)
                stop.append(measure(args.cpu_seconds, lambda at: turns.append(at + offset)))
                beside_floor.append(floor_meter.reading())
        finally:
            floor.close()
        result.update(stop=windows_summary(stop), floor=windows_summary(beside_floor), turns=turns)

        # "s" to the countdown's first call, then the countdown shows itself
        # on the lock lights: three, two, one, none.
        written = watch.send("s")
        shown = watch.wait_change(written + 2.0, field(CALL_ROW, CALL_COLUMN, len(steps.COUNTDOWN_CALLS[0])))
        if shown is None:
            raise BenchError("the countdown did not show within 2 s of \"s\"")
        result["countdown_key"] = (shown - written) * 1000
        for lights in (3, 2, 1, 0):
            time.sleep(0.2)
            key(PAUSE_KEY)
            wait_lights(d, lights, 12)
        watch.drain()

        result["race"] = quiet(args.cpu_seconds, args.cpu_windows)

        # Key to present: each lap key until the lane's "gefahrene Runden"
        # field changes in the window.
        sent = {"g": 0, "G": 0}
        latencies, unseen = [], 0
        for gap, lane in schedule[:args.window_keys]:
            watch.wait_change(time.monotonic() + gap, lambda *_: False)
            first, last = LAPS_FIELD[lane]
            written = watch.send(lane)
            sent[lane] += 1
            shown = watch.wait_change(written + 1.0, field(LAPS_ROW, first, last - first + 1))
            if shown is None:
                unseen += 1
            else:
                latencies.append((shown - written) * 1000)
        result.update(latencies=latencies, unseen=unseen)

        key("s")
        time.sleep(0.5)
        watch.drain()
        result["finish question"] = quiet(args.quiet_seconds, args.cpu_windows)
        key("n", "Return")
        time.sleep(0.5)  # the farewell's pause of ten seconds runs
        watch.drain()
        result["farewell"] = quiet(args.farewell_seconds, 1)
        if process.poll() is not None:
            raise BenchError("the window program ended before its farewell")
        result["peak_rss_kib"] = read_peak_rss_kib(process.pid)
        key(PAUSE_KEY)
        status = process.wait(15)
        if status != 0:
            raise BenchError(f"the window program ended with status {status}")
    except (BenchError, subprocess.SubprocessError) as e:
        output.flush()
        with open(output.name, "rb") as f:
            raise BenchError(f"window run: {e}\nprogram output:\n{f.read().decode(errors='replace')}")
    finally:
        if watch is not None:
            watch.close()
        if process.poll() is None:
            process.kill()
            process.wait()
        output.close()
        server.kill()

    for lane, name in LOG_FILE.items():
        with open(os.path.join(workdir, name), "rb") as f:
            logged = len(lap_rows(f.read()))
        if logged != sent[lane]:
            raise BenchError(f"window run: {sent[lane]} laps sent for {lane!r}, {logged} logged")
    result["sent"] = sent
    return result


# ------------------------------------------------------------------- figures


def time_of_day_offset():
    """Seconds to add to a monotonic reading to get the local time of day,
    which is what the program's clock reads."""
    now = time.time()
    mono = time.monotonic()
    local = datetime.datetime.fromtimestamp(now)
    midnight = local.replace(hour=0, minute=0, second=0, microsecond=0)
    return (local - midnight).total_seconds() - mono


def check_laps(name, result):
    for key in "gG":
        sent, logged = len(result["writes"][key]), len(result["logged"][key])
        if sent != logged:
            raise BenchError(f"{name}: {sent} laps sent for {key!r}, {logged} logged")
    print(f"{name}: laps sent {sum(len(w) for w in result['writes'].values())}, "
          f"logged {sum(len(v) for v in result['logged'].values())}", flush=True)


def lane_errors(result, offset):
    """Our errors, those of the clock arithmetic alone (the floor) and those of
    an 18.2-tick clock, for every lap including each lane's first."""
    ours, floor, ticks = [], [], []
    started = result["started"]
    for key in "gG":
        writes = result["writes"][key]
        if not writes:
            continue
        of_day = [w + offset for w in writes]
        ours += lap_errors_from_start(writes, result["logged"][key], started)
        floor += lap_errors_from_start(writes, floor_clock_laps(of_day, started + offset), started)
        ticks += lap_errors_from_start(writes, tick_clock_laps(of_day, started + offset), started)
    return [abs(e) for e in ours], [abs(e) for e in floor], [abs(e) for e in ticks]


def fmt_ms(s):
    return f"median {s['median']:.1f}, p99 {s['p99']:.1f}, max {s['max']:.1f} ms (n = {s['n']})"


def mark(ok):
    return "met" if ok else "**missed**"


def print_table(rows, args):
    print()
    # The clock is single precision: from 18:12 on its readings are 7.8 ms
    # apart instead of 1 to 4 ms, so the time of day is part of the result.
    print(f"rundomat benchmark, {args.started:%Y-%m-%d}, runs from {args.started:%H:%M} to "
          f"{datetime.datetime.now():%H:%M} local time, nproc {os.cpu_count()}, load average at the start "
          f"{args.load:.1f}, {args.laps} laps a terminal run, seed {args.seed}, gaps {args.gap_min}-{args.gap_max} s; "
          f"CPU and wakeups: median (min–max) of {args.cpu_windows} windows of {args.cpu_seconds:.0f} s")
    print()
    print("| figure | measured | goal | |")
    print("|---|---|---|---|")
    for figure, measured, goal, ok in rows:
        print(f"| {figure} | {measured} | {goal} | {'' if ok is None else mark(ok)} |")


def cpu_rows(label, phase, beside, cpu_goal, beside_goal, wakeup_goal=None):
    figures = phase
    rows = [(f"CPU, {label}", f"{spread(figures['cpu'], 3)} % of one core",
             "reported" if cpu_goal is None else f"≤ {cpu_goal} %",
             None if cpu_goal is None else median(figures["cpu"]) <= cpu_goal),
            (f"CPU beside it, {beside}", f"{spread(figures['beside'], 3)} % of one core",
             "reported" if beside_goal is None else f"≤ {beside_goal} %",
             None if beside_goal is None else median(figures["beside"]) <= beside_goal),
            (f"wakeups a second, {label}", spread(figures["wakeups"]),
             "reported" if wakeup_goal is None else f"≤ {wakeup_goal}",
             None if wakeup_goal is None else median(figures["wakeups"]) <= wakeup_goal)]
    return rows


def latency_row(label, latencies, unseen, goal_ms):
    s = summary(latencies)
    return (label, f"median {s['median']:.1f}, p99 {s['p99']:.1f}, max {s['max']:.1f} ms (n = {s['n']}"
            + (f", {unseen} not shown within 1 s)" if unseen else ")"),
            f"p99 ≤ {goal_ms} ms, n ≥ 400", s["p99"] <= goal_ms and s["n"] >= 400 and unseen == 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default="build/release", help="holds programs/rundomat and programs/rundomat2")
    parser.add_argument("--laps", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--gap-min", type=float, default=0.35)
    parser.add_argument("--gap-max", type=float, default=1.5)
    parser.add_argument("--cpu-seconds", type=float, default=30.0)
    parser.add_argument("--cpu-windows", type=int, default=3)
    parser.add_argument("--quiet-seconds", type=float, default=10.0,
                        help="each window of the states that wait for a key (line input, finish question)")
    parser.add_argument("--farewell-seconds", type=float, default=8.0, help="the window inside the farewell's 10 s")
    parser.add_argument("--window-keys", type=int, default=400)
    parser.add_argument("--window-gap-min", type=float, default=0.1)
    parser.add_argument("--window-gap-max", type=float, default=0.2)
    parser.add_argument("--startup-runs", type=int, default=5)
    parser.add_argument("--keep", action="store_true", help="keep the runs' folders with their logs")
    args = parser.parse_args()
    args.started = datetime.datetime.now()
    args.load = os.getloadavg()[0]

    programs = {name: os.path.abspath(os.path.join(args.build_dir, "programs", name))
                for name in ("rundomat2", "rundomat")}
    floor_binary = os.path.abspath(os.path.join(args.build_dir, "bench", "rundomat-clock-floor"))
    for path in (*programs.values(), floor_binary):
        if not os.access(path, os.X_OK):
            raise BenchError(f"{path} is missing: build it first")
    for tool in ("Xvfb", "xdotool", "xset"):
        if shutil.which(tool) is None:
            raise BenchError(f"{tool} is missing")
    if args.gap_min <= 0.3:
        raise BenchError("gaps must be longer than the 0.3 s lockout of rundomat")
    if args.farewell_seconds >= 9:
        raise BenchError("the farewell's window must end within its pause of 10 s")

    schedule = lap_schedule(args.laps, args.seed, args.gap_min, args.gap_max)
    window_schedule = lap_schedule(args.window_keys, args.seed, args.window_gap_min, args.window_gap_max)
    offset = time_of_day_offset()
    folders = []
    windows = {}
    try:
        free = terminal_race(programs["rundomat2"], schedule, args, True, floor_binary, offset)
        folders.append(free["workdir"])
        check_laps("rundomat2", free)
        locked = terminal_race(programs["rundomat"], schedule, args, False, floor_binary, offset)
        folders.append(locked["workdir"])
        check_laps("rundomat", locked)
        starts = startup_times(programs["rundomat2"], args.startup_runs)
        for screen in ("1920x1080", "1024x768"):
            windows[screen] = window_race(programs["rundomat2"], screen, window_schedule, args, floor_binary, offset)
            folders.append(windows[screen]["workdir"])
            print(f"window on {screen}: {windows[screen]['size']}, laps sent and logged "
                  f"{sum(windows[screen]['sent'].values())}", flush=True)
    finally:
        for folder in folders:
            if args.keep:
                print(f"kept {folder}")
            else:
                shutil.rmtree(folder, ignore_errors=True)

    ours, floor, ticks = lane_errors(free, offset)
    ours_locked, floor_locked, _ = lane_errors(locked, offset)
    ours_s, floor_s, ticks_s = summary(ours), summary(floor), summary(ticks)
    locked_s, floor_locked_s = summary(ours_locked), summary(floor_locked)
    if not free["latencies"] or not locked["latencies"]:
        raise BenchError("no lap showed on the screen")
    ratio = lambda a, b: f"{a['p99'] / b['p99']:.2f}×" if b["p99"] > 0 else "–"
    startup = median(starts)
    mb = lambda kib: kib * 1024 / 1e6
    big, small = windows["1920x1080"], windows["1024x768"]

    def platform_rows(label, run, beside, beside_goal, race_goal):
        """Each state of one platform: stop mode beside the floor, the turns
        of its time of day, the running race, the states that wait for a key."""
        return [
            *cpu_rows(f"{label}, stop mode", run["stop"], beside, STOP_CPU_GOAL, beside_goal, STOP_WAKEUP_GOAL),
            (f"the blocking floor beside it, {label}: CPU", f"{spread(run['floor']['cpu'], 3)} % of one core",
             "reported", None),
            (f"the blocking floor, {label}: wakeups a second", spread(run["floor"]["wakeups"]), "reported", None),
            (f"the time of day on the board after its turn, {label}",
             fmt_ms(summary(turn_lateness(run["turns"]))) if run["turns"] else "no turn seen",
             f"p99 ≤ {TURN_GOAL_MS} ms", bool(run["turns"]) and summary(turn_lateness(run["turns"]))["p99"] <= TURN_GOAL_MS),
            *cpu_rows(f"{label}, running race", run["race"], beside, race_goal, beside_goal),
            *[row for state in ("line input", "finish question", "farewell")
              for row in cpu_rows(f"{label}, {state}", run[state], beside, None, beside_goal)],
        ]

    terminal = dict(free, **{"countdown_key": [free["countdown_key"], locked["countdown_key"]]})
    rows = [
        ("lap-time error, rundomat2, first laps included", fmt_ms(ours_s), "p99 ≤ 12 ms", ours_s["p99"] <= 12),
        ("its floor: the clock's hundredths in single precision alone", fmt_ms(floor_s), "", None),
        ("rundomat2 p99 / floor p99", ratio(ours_s, floor_s), "reported", None),
        ("lap-time error, rundomat (0.3 s lockout)", fmt_ms(locked_s), "p99 ≤ 12 ms", locked_s["p99"] <= 12),
        ("its floor", fmt_ms(floor_locked_s), "", None),
        ("the same presses on an 18.2-tick clock (modelled)", fmt_ms(ticks_s), "", None),
        ("18.2-tick p99 / our p99", ratio(ticks_s, ours_s), "≥ 4×", ticks_s["p99"] >= 4 * ours_s["p99"]),
        latency_row("key to screen, terminal, both programs", free["latencies"] + locked["latencies"],
                    free["unseen"] + locked["unseen"], 5),
        ("\"s\" in stop mode to the countdown on the screen, terminal, both programs",
         ", ".join(f"{t:.1f}" for t in terminal["countdown_key"]) + " ms", "≤ 5 ms",
         max(terminal["countdown_key"]) <= 5),
        *platform_rows("terminal", free, "pyte (the benchmark)", None, 0.5),
        latency_row(f"key to present, window {big['size']}", big["latencies"], big["unseen"], 5),
        (f"\"s\" in stop mode to the countdown presented, window {big['size']}",
         f"{big['countdown_key']:.1f} ms", "≤ 5 ms", big["countdown_key"] <= 5),
        *platform_rows(f"window {big['size']}", big, "the X server", 0.3, 2.5),
        latency_row(f"key to present, window {small['size']}", small["latencies"], small["unseen"], 5),
        (f"\"s\" in stop mode to the countdown presented, window {small['size']}",
         f"{small['countdown_key']:.1f} ms", "≤ 5 ms", small["countdown_key"] <= 5),
        *platform_rows(f"window {small['size']}", small, "the X server", 0.3, 2.5),
        ("start-up to the first question", f"median {startup:.1f} ms (of {len(starts)}: "
         + ", ".join(f"{t:.1f}" for t in starts) + ")", "< 150 ms", startup < 150),
        ("peak memory (VmHWM), terminal", f"{mb(free['peak_rss_kib']):.1f} MB", "< 10 MB",
         mb(free["peak_rss_kib"]) < 10),
        ("peak memory (VmHWM), window 1280×960", f"{mb(big['peak_rss_kib']):.1f} MB", "< 30 MB",
         mb(big["peak_rss_kib"]) < 30),
    ]
    print_table(rows, args)


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        print(f"benchmark: {e}", file=sys.stderr)
        sys.exit(1)

#!/usr/bin/env python3
"""Benchmark of rundomat-sensor: a pseudo-terminal pair stands in for the
sensor's serial line, and the benchmark writes lane lines into it at known
moments (gaps from a fixed seed).

- line to key: the bridge runs a small reader in its pseudo-terminal, in the
  race program's place, that stamps each byte it reads on the monotonic
  clock; the time from the line's write to its key, over 1,000 signals;
- line to lap row: the real rundomat2 in the bridge's pseudo-terminal (its
  screen read all the time, as a terminal would), from the line's write to
  its row in f1.rnd or f2.rnd;
- the bridge's CPU (each thread's schedstat in nanoseconds, as the race
  programs' benchmark measures it) and its wakeups a second, while no signal
  comes and at 10 signals a second, beside a running race of rundomat2 whose
  screen it passes on; idle beside rundomat2 in stop mode; and with a child
  that writes nothing.

Prints the figures; never fails on them."""

import argparse
import contextlib
import os
import random
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import race  # noqa: E402
from harness.sensor_device import SensorDevice  # noqa: E402
from harness.terminal import Terminal, terminal_environment  # noqa: E402
from rundomat_bench import read_cpu_seconds, read_voluntary_switches  # noqa: E402

# The reader in the race program's place: raw, so each key comes as it is
# typed; one stamp a byte.
STAMPING_READER = """
import os, sys, termios, tty, time
tty.setraw(0)
out = open(sys.argv[1], "w", buffering=1)
while True:
    data = os.read(0, 64)
    if not data:
        break
    now = time.monotonic_ns()
    for b in data:
        out.write(f"{now} {chr(b)}\\n")
"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(p / 100 * len(ordered)) - 1))]


def figures_ms(seconds):
    ms = [s * 1000 for s in seconds]
    return f"median {percentile(ms, 50):.2f}, p99 {percentile(ms, 99):.2f}, max {max(ms):.2f} ms (n = {len(ms)})"


def sensor_argv(build, device, *target):
    return [str(build / "sensor" / "rundomat-sensor"), "--seriell", str(device.path), "--sperre", "0", *target]


def line_to_key(build, folder, signals, rng):
    device = SensorDevice(folder)
    stamps = folder / "keys.txt"
    term = Terminal(sensor_argv(build, device, "--", "/usr/bin/python3", "-c", STAMPING_READER, str(stamps)),
                    cwd=str(folder), env=terminal_environment(), stderr=str(folder / "sensor.err"))
    try:
        term.wait_state(lambda: stamps.exists(), "the reader started")
        sent = []
        for i in range(signals):
            # gaps of 20-80 ms: about 20 signals a second, both lanes in turn
            time.sleep(rng.uniform(0.02, 0.08))
            term.pump(0)
            sent.append(time.monotonic_ns())
            os.write(device.master, b"1\n" if i % 2 == 0 else b"2\n")
        term.wait_state(lambda: len(stamps.read_text().splitlines()) >= signals, f"{signals} keys", 30)
        keys = [line.split() for line in stamps.read_text().splitlines()]
        assert [k for _, k in keys] == ["g" if i % 2 == 0 else "G" for i in range(signals)], "keys out of order"
        return [(int(t) - s) / 1e9 for (t, _), s in zip(keys, sent)]
    finally:
        term.close()
        device.close()


def rundomat2_race(build, folder, device, started=True):
    """rundomat2 through the bridge, its race running or, not `started`, in
    stop mode before it."""
    term = Terminal(sensor_argv(build, device, "--", str(build / "programs" / "rundomat2")), cwd=str(folder),
                    env=terminal_environment(), stderr=str(folder / "sensor.err"))
    race.answer_dialogue(term, ("Anna", "Bert"))
    if started:
        race.start_race(term)
    return term


def pump_for(term, seconds):
    """The program's screen read on for `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        term.pump(deadline - time.monotonic())


def wait_growth(path, size, pump, report, timeout=5.0):
    """The moment the file has grown past `size` (looked at every 0.1 ms)."""
    deadline = time.monotonic() + timeout
    while True:
        now = time.monotonic_ns()
        if path.stat().st_size > size:
            return now
        if time.monotonic() > deadline:
            raise AssertionError(f"no row in {path.name} within {timeout} s\n{report()}")
        pump()
        time.sleep(0.0001)


def line_to_row(build, folder, signals, rng):
    device = SensorDevice(folder)
    term = rundomat2_race(build, folder, device)
    try:
        delays = []
        for i in range(signals):
            lane = 1 + i % 2
            log = folder / f"f{lane}.rnd"
            pump_for(term, rng.uniform(0.05, 0.15))
            size = log.stat().st_size
            sent = time.monotonic_ns()
            os.write(device.master, f"{lane}\n".encode())
            delays.append((wait_growth(log, size, lambda: term.pump(0), term.report) - sent) / 1e9)
        return delays
    finally:
        term.close()
        device.close()


def cpu_windows(term, device, seconds, windows, rate):
    """Per cent of one core and wakeups a second of the bridge, each window
    `seconds` long; `rate` signals a second, lanes in turn."""
    readings = []
    pid = term.process.pid
    for _ in range(windows):
        start_wall, start_cpu, start_wakeups = time.monotonic(), read_cpu_seconds(pid), read_voluntary_switches(pid)
        next_signal, lane = start_wall, 1
        while time.monotonic() - start_wall < seconds:
            if rate and time.monotonic() >= next_signal:
                os.write(device.master, f"{lane}\n".encode())
                lane = 3 - lane
                next_signal += 1 / rate
            term.pump(min(0.01, max(0.0, next_signal - time.monotonic())) if rate else 0.05)
        elapsed = time.monotonic() - start_wall
        readings.append((100 * (read_cpu_seconds(pid) - start_cpu) / elapsed,
                         (read_voluntary_switches(pid) - start_wakeups) / elapsed))
    return readings


def windows_text(readings):
    cpu = sorted(r[0] for r in readings)
    woken = sorted(r[1] for r in readings)
    return (f"{cpu[len(cpu) // 2]:.3f} ({cpu[0]:.3f}–{cpu[-1]:.3f}) % of one core, "
            f"{woken[len(woken) // 2]:.1f} ({woken[0]:.1f}–{woken[-1]:.1f}) wakeups a second")


@contextlib.contextmanager
def beside(folder, start):
    """A sensor device of its own in `folder` and what `start(folder, device)`
    runs beside it, both closed after the measurement."""
    folder.mkdir()
    device = SensorDevice(folder)
    try:
        term = start(folder, device)
    except BaseException:
        device.close()
        raise
    try:
        yield term, device
    finally:
        term.close()
        device.close()


def quiet_bridge(build, folder, device):
    """The bridge over a child that writes nothing, once it runs."""
    term = Terminal(sensor_argv(build, device, "--", "/bin/sleep", "infinity"), cwd=str(folder),
                    env=terminal_environment(), stderr=str(folder / "sensor.err"))
    try:
        term.wait_state(lambda: read_voluntary_switches(term.process.pid) >= 0, "the bridge")
    except BaseException:
        term.close()
        raise
    return term


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", default="build/release")
    parser.add_argument("--signals", type=int, default=1000, help="signals for line to key")
    parser.add_argument("--rows", type=int, default=200, help="signals for line to lap row")
    parser.add_argument("--seconds", type=float, default=30, help="length of one CPU window")
    parser.add_argument("--windows", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    build = Path(args.build_dir).resolve()
    rng = random.Random(args.seed)
    print(f"rundomat-sensor benchmark, {time.strftime('%Y-%m-%d %H:%M')}, nproc {os.cpu_count()}, "
          f"load {os.getloadavg()[0]:.1f}, seed {args.seed}")
    with tempfile.TemporaryDirectory() as tmp:
        folder = Path(tmp)
        (folder / "keys").mkdir()
        print("line to key at the program:", figures_ms(line_to_key(build, folder / "keys", args.signals, rng)))
        (folder / "rows").mkdir()
        print("line to lap row in the log:", figures_ms(line_to_row(build, folder / "rows", args.rows, rng)))

        with beside(folder / "cpu", lambda f, device: rundomat2_race(build, f, device)) as (term, device):
            print("CPU beside a running race, no signal:", windows_text(cpu_windows(term, device, args.seconds,
                                                                                   args.windows, 0)))
            print("CPU beside a running race, 10 signals a second:",
                  windows_text(cpu_windows(term, device, args.seconds, args.windows, 10)))
        with beside(folder / "stop", lambda f, device: rundomat2_race(build, f, device, started=False)) as (term,
                                                                                                          device):
            print("CPU beside rundomat2 in stop mode, no signal:",
                  windows_text(cpu_windows(term, device, args.seconds, args.windows, 0)))
        with beside(folder / "quiet", lambda f, device: quiet_bridge(build, f, device)) as (term, device):
            print("CPU with a child that writes nothing, no signal:",
                  windows_text(cpu_windows(term, device, args.seconds, 1, 0)))

if __name__ == "__main__":
    main()

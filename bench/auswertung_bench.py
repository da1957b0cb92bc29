#!/usr/bin/python3
"""Benchmark of rundomat-auswertung on big lap logs: one million lap rows
(34 MB) in f1.rnd and f2.rnd, 500 races of 1000 laps, read by each command.

Prints, per command, the wall time, the CPU time (user + system, the process
pinned to one core) and the peak memory (maximum resident set). It never
fails on a figure; it exits non-zero only when a run breaks (a command fails
or writes fewer records than the logs hold).
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# The log's bytes as the end-to-end harness writes them, "%" forms and summary included.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness.lap_logs import table  # noqa: E402


def write_log(path, name, races, laps, seed):
    rng = random.Random(seed)
    with open(path, "wb") as out:
        for race in range(races):
            minute = race * 10
            times = [round(rng.uniform(5, 15), 3) for _ in range(laps)]
            out.write(table(name, "03-05-2024", f"{minute // 60 % 24:02d}:{minute % 60:02d}:00", times))
    return races * laps


def one_core():
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def measure(binary, args, folder):
    """Wall s, CPU s and peak KiB of one run, by GNU time: a process forked
    (or vforked) from Python would count Python's own memory as the program's
    peak, so even /bin/echo would show about 10 MB."""
    with tempfile.NamedTemporaryFile("r") as report:
        started = time.monotonic()
        done = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", report.name, binary, *args, str(folder)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=one_core)
        wall = time.monotonic() - started
        if done.returncode != 0 or done.stderr:
            raise SystemExit(f"{' '.join(args)} failed: {done.stderr.decode()}")
        user, system, peak = report.read().split()
    return wall, float(user) + float(system), int(peak)


def count_lines(binary, args, folder):
    done = subprocess.run([binary, *args, str(folder)], stdout=subprocess.PIPE, check=True)
    return done.stdout.count(b"\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build/release")
    parser.add_argument("--races", type=int, default=500, help="races per file (default 500)")
    parser.add_argument("--laps", type=int, default=1000, help="laps per race and lane (default 1000)")
    parser.add_argument("--runs", type=int, default=3, help="runs per command; the median is shown")
    args = parser.parse_args()
    binary = str(Path(args.build_dir) / "auswertung" / "rundomat-auswertung")
    if not os.access(binary, os.X_OK):
        raise SystemExit(f"{binary} is not built")

    with tempfile.TemporaryDirectory(prefix="auswertung-bench-") as folder:
        rows = sum(write_log(Path(folder) / f"f{lane}.rnd", name, args.races, args.laps, lane)
                   for lane, name in ((1, "Anna"), (2, "Bert")))
        size = sum((Path(folder) / f"f{lane}.rnd").stat().st_size for lane in (1, 2))
        print(f"logs: {rows} lap rows, {size / 1e6:.1f} MB, {2 * args.races} tables; "
              f"{args.runs} runs each, pinned to one core, medians")
        csv_lines = count_lines(binary, ["csv"], folder)
        if csv_lines != rows + 1:
            raise SystemExit(f"csv wrote {csv_lines - 1} records for {rows} rows")
        print("| command | wall | CPU (one core) | peak memory |")
        print("|---|---|---|---|")
        for command in (["liste"], ["csv"], ["json"], ["bestzeiten"], ["runden", "--rennen", "1"],
                        ["csv", "--je-rennen"]):
            runs = sorted(measure(binary, command, folder) for _ in range(args.runs))
            wall, cpu, peak = runs[len(runs) // 2]
            print(f"| {' '.join(command)} | {wall:.3f} s | {cpu:.3f} s | {peak / 1024:.1f} MB |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

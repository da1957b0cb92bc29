#!/usr/bin/python3
"""Benchmark of rundomat-auswertung diagramm: the chart of a race of 1000 laps
per lane and of a name over 500 races (the logs of auswertung_bench.py), and of
one race of 60,000 laps per lane, each as PNG, SVG and PDF.

Prints, per chart, the wall time, the CPU time (the process pinned to one
core), the peak memory and the file's size, medians of the runs. It never
fails on a figure; it exits non-zero only when a run breaks.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from auswertung_bench import measure, write_log


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build/release")
    parser.add_argument("--runs", type=int, default=3, help="runs per chart; the median is shown")
    args = parser.parse_args()
    binary = str(Path(args.build_dir) / "auswertung" / "rundomat-auswertung")
    if not os.access(binary, os.X_OK):
        raise SystemExit(f"{binary} is not built")

    with tempfile.TemporaryDirectory(prefix="chart-bench-") as root:
        many, long = Path(root) / "many", Path(root) / "long"
        many.mkdir()
        long.mkdir()
        for lane, name in ((1, "Anna"), (2, "Bert")):
            write_log(many / f"f{lane}.rnd", name, 500, 1000, lane)
            write_log(long / f"f{lane}.rnd", name, 1, 60000, lane)
        print(f"{args.runs} runs each, pinned to one core, medians")
        print("| chart | file | wall | CPU (one core) | peak memory | size |")
        print("|---|---|---|---|---|---|")
        charts = (("race of 1000 laps per lane", [], many), ("--name, 500 races", ["--name", "Anna"], many),
                  ("race of 60,000 laps per lane", [], long))
        for what, options, folder in charts:
            for extension in ("png", "svg", "pdf"):
                output = Path(root) / f"chart.{extension}"
                runs = sorted(measure(binary, ["diagramm", *options, "-o", str(output)], folder)
                              for _ in range(args.runs))
                wall, cpu, peak = runs[len(runs) // 2]
                print(f"| {what} | {extension.upper()} | {wall:.3f} s | {cpu:.3f} s | {peak / 1024:.1f} MB "
                      f"| {output.stat().st_size / 1024:.0f} KiB |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

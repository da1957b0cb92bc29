"""The live board's latency benchmark on a short run: it works on the real
program (every row reaches every client, the table is printed), whatever its
figures."""

import os
import subprocess
import sys
from pathlib import Path

from harness.programs import build_dir


def test_the_latency_benchmark_runs_and_prints_its_rows():
    source = Path(os.environ["RUNDOMAT_SOURCE_DIR"]) / "bench" / "live_latency_bench.py"
    done = subprocess.run([sys.executable, str(source), "--build-dir", str(build_dir()), "--rows", "15"],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    one = [line for line in done.stdout.splitlines() if line.startswith("| 1 |")]
    many = [line for line in done.stdout.splitlines() if line.startswith("| 64 |")]
    assert len(one) == 1 and "(n = 15)" in one[0], done.stdout
    assert len(many) == 1 and "(n = 960)" in many[0], done.stdout

"""The calls benchmark on a short race: it works on the real program (the
winner is called, every figure printed), whatever its figures."""

import os
import subprocess
import sys
from pathlib import Path

from harness.programs import build_dir


def test_the_calls_benchmark_runs_and_prints_its_figures():
    source = Path(os.environ["RUNDOMAT_SOURCE_DIR"]) / "bench" / "live_calls_bench.py"
    done = subprocess.run([sys.executable, str(source), "--build-dir", str(build_dir()), "--laps", "6"],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].startswith("laps written: 11 (6 and 5, 1.5–3 s), calls: "), done.stdout
    assert lines[1].startswith("laps called: ") and " of 11 (" in lines[1], done.stdout
    assert any(line.startswith("winner called: 'Anna gewinnt', begun ") for line in lines), done.stdout
    assert not any(line.startswith("calls matching no lap") for line in lines), done.stdout

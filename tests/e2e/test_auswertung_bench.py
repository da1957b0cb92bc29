"""The reading benchmark on small logs: it runs every command on the logs it
writes and prints its table. Its figures are not checked, only that it works."""

import os
import subprocess
import sys

from harness.programs import build_dir


def test_benchmark_runs_every_command():
    script = os.path.join(os.environ["RUNDOMAT_SOURCE_DIR"], "bench", "auswertung_bench.py")
    done = subprocess.run([sys.executable, script, "--build-dir", str(build_dir()), "--races", "3", "--laps", "50",
                           "--runs", "1"], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].startswith("logs: 300 lap rows, ")
    for command in ("liste", "csv", "json", "bestzeiten", "runden --rennen 1", "csv --je-rennen"):
        assert any(line.startswith(f"| {command} | ") and line.endswith(" MB |") for line in lines), command

"""The benchmark end to end on a short run: 20 laps with short gaps, CPU over
windows of one or two seconds (two, so stop mode sees a turn of its time of day). It checks that the benchmark works on the real programs (every
lap sent is logged, the table is printed), never its figures; and the
benchmark's own unit tests."""
import os
import subprocess
import sys
from pathlib import Path

from harness.namespaces import tool
from harness.programs import build_dir

FIGURES = ("lap-time error, rundomat2", "its floor", "key to screen", "key to present, window 1280×960",
           "CPU, window 640×480, running race", "CPU beside it, the X server", "wakeups a second, terminal",
           "the blocking floor, window 640×480", "the time of day on the board after its turn, terminal",
           "wakeups a second, window 1280×960, finish question", "\"s\" in stop mode to the countdown",
           "start-up to the first question", "peak memory (VmHWM), window")


def test_the_benchmark_logs_every_lap_and_prints_every_row():
    for name in ("Xvfb", "xdotool", "xset"):
        tool(name)
    bench = Path(os.environ["RUNDOMAT_SOURCE_DIR"]) / "bench"
    env = {**os.environ, "PYTHONDONTWRITEBYTECODE": "1"}
    units = subprocess.run([sys.executable, "-m", "unittest", "-q", "test_rundomat_bench"], cwd=bench, env=env,
                           capture_output=True, text=True, timeout=300)
    assert units.returncode == 0, units.stderr
    done = subprocess.run([sys.executable, "rundomat_bench.py", "--build-dir", str(build_dir()), "--laps", "20",
                           "--gap-min", "0.35", "--gap-max", "0.45", "--cpu-seconds", "2", "--cpu-windows", "2",
                           "--quiet-seconds", "1", "--farewell-seconds", "1",
                           "--window-keys", "20", "--startup-runs", "2"],
                          cwd=bench, env=env, capture_output=True, text=True, timeout=550)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    for line in ("rundomat2: laps sent 20, logged 20", "rundomat: laps sent 20, logged 20",
                 "window on 1920x1080: 1280×960, laps sent and logged 20",
                 "window on 1024x768: 640×480, laps sent and logged 20"):
        assert line in lines, done.stdout
    for figure in FIGURES:
        assert any(line.startswith(f"| {figure}") for line in lines), f"no row: {figure}\n{done.stdout}"

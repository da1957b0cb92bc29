#!/usr/bin/env bash
# The benchmark of the real programs: sets up, builds rundomat, rundomat2 and
# rundomat-auswertung in the release build and runs bench/rundomat_bench.py
# and bench/live_latency_bench.py on them. The full run of the first (200 laps
# for each of the two programs on the terminal, 3 windows of 30 s of CPU in
# each mode, then the window under Xvfb at 1280x960 and 640x480 with 400 lap
# keys each) takes about 17 minutes; arguments go to the first benchmark, for
# example `bash scripts/bench.sh --laps 50`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

cmake --preset release
cmake --build --preset release --target rundomat rundomat2 rundomat-auswertung rundomat-clock-floor -j"$(nproc)"

export PYTHONDONTWRITEBYTECODE=1
/usr/bin/python3 bench/rundomat_bench.py --build-dir build/release "$@"
# The live board: a lap row in f1.rnd to the event at the clients (~2 minutes).
/usr/bin/python3 bench/live_latency_bench.py --build-dir build/release

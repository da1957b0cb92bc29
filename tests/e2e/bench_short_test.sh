#!/usr/bin/env bash
# The benchmark end to end on a short run: 20 laps with short gaps, CPU over
# one second. It checks that the benchmark works on the real programs (every
# lap sent is logged, the table is printed), never its figures.
set -euo pipefail
: "${RUNDOMAT_BUILD_DIR:?}" "${RUNDOMAT_SOURCE_DIR:?}"

for tool in Xvfb xdotool xset /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done
/usr/bin/python3 -c 'import pyte' || { echo "missing: python3-pyte"; exit 1; }

export PYTHONDONTWRITEBYTECODE=1
cd "$RUNDOMAT_SOURCE_DIR/bench"
/usr/bin/python3 -m unittest -q test_rundomat_bench

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
/usr/bin/python3 rundomat_bench.py --build-dir "$RUNDOMAT_BUILD_DIR" \
  --laps 20 --gap-min 0.35 --gap-max 0.45 --cpu-seconds 1 --cpu-windows 2 --window-keys 20 \
  --startup-runs 2 | tee "$out"

grep -qx 'rundomat2: laps sent 20, logged 20' "$out"
grep -qx 'rundomat: laps sent 20, logged 20' "$out"
grep -qx 'window on 1920x1080: 1280×960, laps sent and logged 20' "$out"
grep -qx 'window on 1024x768: 640×480, laps sent and logged 20' "$out"
for figure in 'lap-time error, rundomat2' 'its floor' 'key to screen' 'key to present, window 1280×960' \
              'CPU, window 640×480, running race' 'CPU beside it, the X server' 'wakeups a second, terminal' \
              'start-up to the first question' 'peak memory (VmHWM), window'; do
  grep -q "^| $figure" "$out" || { echo "no row: $figure"; exit 1; }
done

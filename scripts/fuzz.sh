#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS (default 20) on a
# copy of its seed corpus. A crash fails the run; the figures are printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for target in build/fuzz/fuzz/*_fuzz; do
  name="$(basename "$target")"
  mkdir -p "$work/$name"
  if [[ -d "fuzz/corpus/$name" ]]; then cp -r "fuzz/corpus/$name/." "$work/$name/"; fi
  mkdir -p build/fuzz/artifacts
  if "$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$name-" "$work/$name" >"$work/$name.log" 2>&1; then
    runs="$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$')"
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no crash"
  else
    echo "fuzz $name: FAILED (the input is kept in build/fuzz/artifacts)"
    tail -40 "$work/$name.log"
    failed=1
  fi
done
exit "$failed"

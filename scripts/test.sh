#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, scenario and end-to-end tests of
# the release build, the unit and scenario tests again under ASan and UBSan,
# and a short run of every fuzz target. The Release configuration at -O3 is
# built with GCC and with clang, warnings as errors, and its unit tests run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

bash scripts/setup.sh

cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs" 2>&1 | tee "$logs/release.log"

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs" 2>&1 | tee "$logs/asan.log"

# CMake's own Release flags (-O3) with both compilers, as a user's build has them.
for preset in release-o3-gcc release-o3-clang; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs" 2>&1 | tee "$logs/$preset.log"
done

# Fuzzing: each target for about 20 s; a crash fails the run.
bash scripts/fuzz.sh 20 2>&1 | tee "$logs/fuzz.log"

# One closing line over all the runs.
total=0
for log in "$logs"/release.log "$logs"/asan.log "$logs"/release-o3-*.log; do
  count="$(grep -o 'tests failed out of [0-9]*' "$log" | grep -o '[0-9]*$')"
  total=$((total + count))
done
fuzzed="$(grep -c 'no crash$' "$logs/fuzz.log" || true)"
echo "$((total + fuzzed)) passed, 0 failed"

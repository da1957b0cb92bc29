#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, scenario and end-to-end tests of
# the release build, then the unit and scenario tests under ASan and UBSan.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

bash scripts/setup.sh

cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

# Fuzzing: each target for about 20 s; a crash fails the run.
bash scripts/fuzz.sh 20

#!/usr/bin/env bash
# Sets up, builds and starts rundomat (or rundomat2 when given as argument).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-rundomat}"
case "$program" in
  rundomat|rundomat2) ;;
  *) echo "usage: $0 [rundomat|rundomat2]" >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target "$program" -j"$(nproc)"
# The logs f1.rnd and f2.rnd go to the folder the program is started in.
exec "$root/build/release/programs/$program"

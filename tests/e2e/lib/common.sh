# shellcheck shell=bash
# What every end-to-end script shares: failing with the test's name, the
# tools and built programs it needs, and waiting for a condition. A script
# sets `test_name` and sources this file, or a session file that sources it.
# Missing tools fail the run; nothing is skipped.

set -euo pipefail

e2e_fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}

e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || e2e_fail "the tool $tool is missing (scripts/setup.sh installs it)"
  done
}

: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
# Absolute, since programs run in other folders and in tmux panes.
e2e_build="$(cd "$RUNDOMAT_BUILD_DIR" && pwd)"
e2e_programs="$e2e_build/programs"

# e2e_require_program PATH [TARGET] : the built program must be there.
e2e_require_program() {
  [[ -x $1 ]] || e2e_fail "no program at $1 (build the target ${2:-$(basename "$1")})"
}

# e2e_wait_for SECONDS CONDITION... : polls until the command succeeds.
e2e_wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; i++)); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

e2e_has_lines() { [[ -f $1 ]] && (($(wc -l <"$1") >= $2)); }

# e2e_wait_lines SECONDS FILE N : until the file holds at least N lines.
e2e_wait_lines() {
  e2e_wait_for "$1" e2e_has_lines "$2" "$3" || e2e_fail "$2 never reached $3 lines"
}

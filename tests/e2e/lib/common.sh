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

# e2e_start_fails FOLDER PROGRAM ENVIRONMENT MESSAGE : the program, started in
# FOLDER with ENVIRONMENT (words such as VAR=value) and no display named,
# ends at once with status 1, nothing on stdout and "NAME: MESSAGE" as its
# only line on stderr. Its output goes beside FOLDER, not into it.
e2e_start_fails() {
  local folder=$1 program=$2 environment=$3 message=$4 status=0 out err
  out=$(mktemp) err=$(mktemp)
  # shellcheck disable=SC2086 # the environment is words on purpose
  (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY $environment timeout 10 "$program" \
    </dev/null >"$out" 2>"$err") || status=$?
  local what="$(basename "$program") with ${environment:-nothing set}"
  local said written
  said=$(cat "$err") written=$(cat "$out")
  rm -f "$out" "$err"
  ((status == 1)) || e2e_fail "$what: exit status $status, expected 1 (stderr: $said)"
  [[ $said == "$(basename "$program"): $message" ]] || e2e_fail "$what: stderr reads \"$said\""
  [[ -z $written ]] || e2e_fail "$what wrote to stdout: $written"
}

#!/usr/bin/env bash
# The real rundomat on the terminal platform under tmux, killed during a race
# with SIGTERM and, in a second run, with SIGKILL: every lap row counted
# before the signal is in the logs, each line whole and ended by CR LF.
# SIGTERM ends the program as an interruption does (status 143, the channels
# written out, no summary); SIGKILL leaves what was written at each line end.
set -euo pipefail
test_name=laplog_kill
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}
command -v tmux >/dev/null || fail "the tool tmux is missing (scripts/setup.sh installs it)"
command -v iconv >/dev/null || fail "the tool iconv is missing"
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
program="$RUNDOMAT_BUILD_DIR/programs/rundomat"
[[ -x $program ]] || fail "no program at $program (build the target rundomat)"

socket="rundomat-$test_name-$$"
dir=""
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  [[ -z $dir ]] || rm -rf "$dir"
}
trap cleanup EXIT

screen() { tmux -L "$socket" capture-pane -p -t run; }
wait_for() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    screen | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "the terminal never showed \"$2\"; it shows:
$(screen)"
}
wait_lines() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    [[ -f $dir/$2 ]] && (($(wc -l <"$dir/$2") >= $3)) && return 0
    sleep 0.05
  done
  fail "$2 never reached $3 lines"
}
type_text() { tmux -L "$socket" send-keys -t run -l "$1"; }

# check_log FILE NAME ROWS : the header of four lines, then exactly ROWS lap rows numbered 1 on,
# every line ended by CR LF, and nothing else.
check_log() {
  local file=$1 name=$2 rows=$3 text
  text=$(iconv -f CP437 -t UTF-8 "$dir/$file")
  [[ $(tail -c 2 "$dir/$file" | od -An -tx1 | tr -d ' ') == 0d0a ]] || fail "$file does not end with CR LF"
  (($(grep -c $'\r$' <<<"$text") == 4 + rows)) || fail "$file: not every line ends with CR LF:
$text"
  local expected="┌─Rundomatika⌐─$name─────────┐"$'\r' i
  [[ $(sed -n 1p <<<"$text") == "$expected" ]] || fail "$file: title $(sed -n 1p <<<"$text")"
  for ((i = 1; i <= rows; i++)); do
    sed -n "$((4 + i))p" <<<"$text" | grep -qE "^│ {2}$i {5,}[0-9]+\.[0-9]{3} {3,}[0-9]+\.[0-9]{3}│"$'\r'"$" ||
      fail "$file: lap row $i is missing or broken:
$text"
  done
  (($(wc -l <<<"$text") == 4 + rows)) || fail "$file holds more than the header and $rows rows:
$text"
}

# run SIGNAL STATUS : a race with three laps of participant 1 and two of
# participant 2, then the signal.
run() {
  local signal=$1 expected_status=$2 i
  dir=$(mktemp -d)
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 30 -s run \
    "cd '$dir' && RUNDOMAT_DISPLAY=terminal sh -c 'echo \$\$ >pid; exec \"\$0\"' '$program' 2>stderr; echo \$? >status; sleep 600"
  wait_for 10 "Wieviele Runden"
  type_text $'0\rAnna\rBert\r'
  wait_for 5 "im Stoppmodus"
  type_text s
  local call
  for call in "Achtung!!!" "Auf die..." "...Plätze..." "...fertig..."; do
    wait_for 15 "$call"
    type_text " "
  done
  wait_for 5 "...los!!!"
  for key in g G g G g; do
    type_text "$key"
    sleep 0.5
  done
  wait_lines 5 f1.rnd 7
  wait_lines 5 f2.rnd 6
  kill "-$signal" "$(cat "$dir/pid")"
  for ((i = 0; i < 100; i++)); do
    [[ -s $dir/status ]] && break
    sleep 0.05
  done
  [[ $(cat "$dir/status" 2>/dev/null) == "$expected_status" ]] ||
    fail "after SIG$signal: exit status $(cat "$dir/status" 2>/dev/null), expected $expected_status"
  check_log f1.rnd Anna 3
  check_log f2.rnd Bert 2
  tmux -L "$socket" kill-server
  rm -rf "$dir"
  dir=""
}

run TERM 143
run KILL 137
echo "PASS ($test_name)"

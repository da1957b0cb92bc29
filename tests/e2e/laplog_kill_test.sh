#!/usr/bin/env bash
# The real rundomat on the terminal platform under tmux, killed during a race
# with SIGTERM and, in a second run, with SIGKILL: every lap row counted
# before the signal is in the logs, each line whole and ended by CR LF.
# SIGTERM ends the program as an interruption does (status 143, the channels
# written out, no summary); SIGKILL leaves what was written at each line end.
set -euo pipefail
test_name=laplog_kill
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
tmux_begin iconv
program="$e2e_programs/rundomat"
e2e_require_program "$program"

# check_log FILE NAME ROWS : the header of four lines, then exactly ROWS lap rows numbered 1 on,
# every line ended by CR LF, and nothing else.
check_log() {
  local file=$1 name=$2 rows=$3 text
  text=$(iconv -f CP437 -t UTF-8 "$dir/$file")
  [[ $(tail -c 2 "$dir/$file" | od -An -tx1 | tr -d ' ') == 0d0a ]] || e2e_fail "$file does not end with CR LF"
  (($(grep -c $'\r$' <<<"$text") == 4 + rows)) || e2e_fail "$file: not every line ends with CR LF:
$text"
  local expected="┌─Rundomatika⌐─$name─────────┐"$'\r' i
  [[ $(sed -n 1p <<<"$text") == "$expected" ]] || e2e_fail "$file: title $(sed -n 1p <<<"$text")"
  for ((i = 1; i <= rows; i++)); do
    sed -n "$((4 + i))p" <<<"$text" | grep -qE "^│ {2}$i {5,}[0-9]+\.[0-9]{3} {3,}[0-9]+\.[0-9]{3}│"$'\r'"$" ||
      e2e_fail "$file: lap row $i is missing or broken:
$text"
  done
  (($(wc -l <<<"$text") == 4 + rows)) || e2e_fail "$file holds more than the header and $rows rows:
$text"
}

# run SIGNAL STATUS : a race with three laps of participant 1 and two of
# participant 2, then the signal; each in a pane and folder of its own.
run() {
  local signal=$1 expected_status=$2
  dir=$root/$signal
  mkdir "$dir"
  pane_start "$signal" "cd '$dir' && RUNDOMAT_DISPLAY=terminal sh -c 'echo \$\$ >pid; exec \"\$0\"' '$program' 2>stderr; echo \$? >status; sleep 600"
  pane_dialogue "$signal" 0 Anna Bert
  pane_wait "$signal" 5 "im Stoppmodus"
  pane_countdown "$signal"
  pane_laps "$signal" g G g G g
  e2e_wait_lines 5 "$dir/f1.rnd" 7
  e2e_wait_lines 5 "$dir/f2.rnd" 6
  kill "-$signal" "$(cat "$dir/pid")"
  pane_wait_file "$signal" 5 "$dir/status"
  [[ $(cat "$dir/status") == "$expected_status" ]] ||
    e2e_fail "after SIG$signal: exit status $(cat "$dir/status"), expected $expected_status"
  check_log f1.rnd Anna 3
  check_log f2.rnd Bert 2
}

run TERM 143
run KILL 137
echo "PASS ($test_name)"

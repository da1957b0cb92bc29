#!/usr/bin/env bash
# A whole run of the real rundomat in the window under Xvfb: the dialogue, a
# race to the target of 2, the finish, "j", a second race, "j" again, "b" in
# stop mode, the farewell ended by a key. Checks exit status 0 and the lap
# logs' tables and rows. The program's progress is read from what it shows
# outside the window: the lines of its lap logs and the keyboard lights of
# the countdown.
set -euo pipefail
test_name=run_window
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
: "${RUNDOMAT_SOURCE_DIR:?RUNDOMAT_SOURCE_DIR must name the source directory}"
export RUNDOMAT_E2E_PROGRAM="$RUNDOMAT_BUILD_DIR/programs/rundomat"
# shellcheck source=tests/e2e/probe/window_session.sh
source "$RUNDOMAT_SOURCE_DIR/tests/e2e/probe/window_session.sh"
source "$RUNDOMAT_SOURCE_DIR/tests/e2e/lib/lap_logs.sh"
e2e_begin iconv

cd "$e2e_dir"
e2e_launch env RUNDOMAT_DISPLAY=window "$e2e_probe"
program=$e2e_pid
window=$(e2e_window "$program")

# Typed ahead: line input reads the keys from the buffer in order.
e2e_dialogue "$window" 2 Anna Bert
e2e_wait_lines 10 f1.rnd 4

e2e_countdown "$window"
e2e_laps "$window" g g
e2e_wait_lines 10 f1.rnd 6
e2e_send_keys "$window" j Return
e2e_wait_lines 10 f1.rnd 14

e2e_countdown "$window"
e2e_laps "$window" G G
e2e_wait_lines 10 f2.rnd 14
e2e_send_keys "$window" j Return
e2e_wait_lines 10 f1.rnd 22
e2e_send_keys "$window" b
e2e_wait_lines 10 f1.rnd 26
sleep 0.5
e2e_send_keys "$window" space

e2e_wait_exit "$program"
((e2e_status == 0)) || e2e_fail "exit status $e2e_status: $(cat "$e2e_dir/stderr.$program")"

# Three tables in each log: laps of participant 1 in the first race, of
# participant 2 in the second, none in the third, left with "b".
[[ $(table_rows f1.rnd) == "t:2 t:0 t:0" ]] || e2e_fail "f1.rnd tables: $(table_rows f1.rnd)"
[[ $(table_rows f2.rnd) == "t:0 t:2 t:0" ]] || e2e_fail "f2.rnd tables: $(table_rows f2.rnd)"
# The names as typed, capitals through the Shift key.
for log in f1.rnd:Anna f2.rnd:Bert; do
  iconv -f CP437 -t UTF-8 "$e2e_dir/${log%%:*}" | grep -q "^┌─Rundomatika⌐─${log#*:}─────────┐"$'\r'"$" ||
    e2e_fail "${log%%:*} has no title line for ${log#*:}"
done
echo "PASS ($test_name)"

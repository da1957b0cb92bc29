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
e2e_begin iconv

cd "$e2e_dir"
e2e_launch env RUNDOMAT_DISPLAY=window "$e2e_probe"
program=$e2e_pid
window=$(e2e_window "$program")

lines_at_least() { e2e_has_lines "$e2e_dir/$1" "$2"; }
wait_lines() {
  e2e_wait_for 10 lines_at_least "$1" "$2" || e2e_fail "$1 never reached $2 lines"
}
lights_are() { [[ $(e2e_lights | cut -d' ' -f1-3) == "$1" ]]; }
# The countdown: a blank ends each pause; the lights show three, two, one,
# then none, and the race runs.
countdown() {
  e2e_send_keys "$window" s
  local lights
  for lights in "1 1 1" "1 1 0" "0 1 0" "0 0 0"; do
    sleep 0.3
    e2e_send_keys "$window" space
    e2e_wait_for 10 lights_are "$lights" || e2e_fail "the lights never showed \"$lights\""
  done
  sleep 0.3
}
laps() {
  local i
  for ((i = 0; i < $2; i++)); do
    e2e_send_keys "$window" "$1"
    sleep 0.5
  done
}

# Typed ahead: line input reads the keys from the buffer in order.
e2e_send_keys "$window" 2 Return A n n a Return B e r t Return
wait_lines f1.rnd 4

countdown
laps g 2
wait_lines f1.rnd 6
e2e_send_keys "$window" j Return
wait_lines f1.rnd 14

countdown
laps G 2
wait_lines f2.rnd 14
e2e_send_keys "$window" j Return
wait_lines f1.rnd 22
e2e_send_keys "$window" b
wait_lines f1.rnd 26
sleep 0.5
e2e_send_keys "$window" space

e2e_wait_exit "$program"
((e2e_status == 0)) || e2e_fail "exit status $e2e_status: $(cat "$e2e_dir/stderr.$program")"

# Three tables in each log: laps of participant 1 in the first race, of
# participant 2 in the second, none in the third, left with "b".
table_rows() { iconv -f CP437 -t UTF-8 "$e2e_dir/$1" | awk '
  /^┌─Rundomatika⌐─/ { if (n++) printf " "; rows = 0; next }
  /^│ *[0-9]+    / { rows++ }
  /^└/ { printf "%s:%d", $0 ~ /┘/ ? "t" : "?", rows }
  END { print "" }'; }
[[ $(table_rows f1.rnd) == "t:2 t:0 t:0" ]] || e2e_fail "f1.rnd tables: $(table_rows f1.rnd)"
[[ $(table_rows f2.rnd) == "t:0 t:2 t:0" ]] || e2e_fail "f2.rnd tables: $(table_rows f2.rnd)"
# The names as typed, capitals through the Shift key.
for log in f1.rnd:Anna f2.rnd:Bert; do
  iconv -f CP437 -t UTF-8 "$e2e_dir/${log%%:*}" | grep -q "^┌─Rundomatika⌐─${log#*:}─────────┐"$'\r'"$" ||
    e2e_fail "${log%%:*} has no title line for ${log#*:}"
done
echo "PASS ($test_name)"

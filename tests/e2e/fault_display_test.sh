#!/usr/bin/env bash
# The X server lost under the real rundomat in its window, 20 times, four in
# each phase: the setup dialogue, stop mode, the countdown, the race and the
# farewell. Every run ends within 2 s with status 1 and the one line
# "Verbindung zum Bildschirm verloren" on stderr, and the logs are byte for
# byte what they were before: an earlier table and everything this run wrote.
# The lock is gone with the program: a new run in the folder opens the logs.
# Lost while an error report waits for its key, the report's line comes first.
# Then an X server that accepts but never answers: the start gives up with
# one line instead of hanging.
set -euo pipefail
test_name=fault_display
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
: "${RUNDOMAT_SOURCE_DIR:?RUNDOMAT_SOURCE_DIR must name the source directory}"
export RUNDOMAT_E2E_PROGRAM="$RUNDOMAT_BUILD_DIR/programs/rundomat"
# shellcheck source=tests/e2e/probe/window_session.sh
source "$RUNDOMAT_SOURCE_DIR/tests/e2e/probe/window_session.sh"
e2e_begin cmp flock timeout
program=$e2e_programs/rundomat
cd "$e2e_dir"
printf '\xda\xc4Rundomatika\xa9\xc4Alt\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf\r\n\xb3  1        12.340       12.340\xb3\r\n' >earlier

ended() { [[ ! -e /proc/$1/stat || $(cut -d' ' -f3 "/proc/$1/stat") == Z ]]; }
has_summary() { grep -q $'\xc0' "$1"; }

# lose_display PHASE RUN : a run in a folder of its own, brought to PHASE, then
# its X server killed.
lose_display() {
  local phase=$1 run=$2 dir=$e2e_dir/$1.$2
  mkdir "$dir"
  cp earlier "$dir/f1.rnd"
  cd "$dir"
  e2e_launch env RUNDOMAT_DISPLAY=window "$program"
  local pid=$e2e_pid window
  window=$(e2e_window "$pid")
  case $phase in
    dialogue)
      e2e_send_keys "$window" 1 2
      ;;
    stop)
      e2e_dialogue "$window" 0 Anna Bert
      e2e_wait_lines 10 f2.rnd 4
      ;;
    countdown)
      e2e_dialogue "$window" 0 Anna Bert
      e2e_wait_lines 10 f2.rnd 4
      e2e_send_keys "$window" s
      e2e_wait_for 10 e2e_lights_are "1 1 1" || e2e_fail "$phase.$run: the countdown never lit three lights"
      ;;
    race)
      e2e_dialogue "$window" 0 Anna Bert
      e2e_wait_lines 10 f2.rnd 4
      e2e_countdown "$window"
      e2e_laps "$window" g G
      e2e_wait_lines 10 f1.rnd $((2 + 4 + 1))
      e2e_wait_lines 10 f2.rnd $((4 + 1))
      ;;
    farewell)
      e2e_dialogue "$window" 0 Anna Bert
      e2e_wait_lines 10 f2.rnd 4
      e2e_send_keys "$window" b
      e2e_wait_for 10 has_summary f2.rnd || e2e_fail "$phase.$run: the logs were never closed"
      ;;
  esac
  # Each phase waited above for the last line it writes before the kill.
  cp f1.rnd "$e2e_dir/f1.before"
  [[ -e f2.rnd ]] && cp f2.rnd "$e2e_dir/f2.before" || rm -f "$e2e_dir/f2.before"
  local start=$EPOCHREALTIME took
  # Out of the job table, so the shell does not report its death.
  disown "$e2e_xvfb_pid"
  kill -KILL "$e2e_xvfb_pid"
  e2e_wait_for 2 ended "$pid" || e2e_fail "$phase.$run: the program runs on 2 s after its X server was killed"
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  e2e_wait_exit "$pid"
  ((e2e_status == 1)) || e2e_fail "$phase.$run: exit status $e2e_status, expected 1"
  [[ $(cat "$e2e_dir/stderr.$pid") == "Verbindung zum Bildschirm verloren" ]] ||
    e2e_fail "$phase.$run: stderr reads \"$(cat "$e2e_dir/stderr.$pid")\""
  cmp -s "$e2e_dir/f1.before" f1.rnd || e2e_fail "$phase.$run: losing the display changed f1.rnd"
  if [[ -e $e2e_dir/f2.before ]]; then
    cmp -s "$e2e_dir/f2.before" f2.rnd || e2e_fail "$phase.$run: losing the display changed f2.rnd"
  fi
  flock -n f1.rnd true || e2e_fail "$phase.$run: f1.rnd stays locked"
  e2e_durations+=("$took")
  cd "$e2e_dir"
  e2e_xvfb_start
}

e2e_durations=()
for phase in dialogue stop countdown race farewell; do
  for run in 1 2 3 4; do lose_display "$phase" "$run"; done
  echo "$phase: 4 runs, each ended with status 1 and the line, logs unchanged"
done
# A report (f1.rnd read-only) waits for its key when the X server dies.
mkdir "$e2e_dir/report"
cd "$e2e_dir/report"
cp ../earlier f1.rnd
chmod 444 f1.rnd
e2e_launch env RUNDOMAT_DISPLAY=window "$program"
pid=$e2e_pid
window=$(e2e_window "$pid")
e2e_dialogue "$window" 0 Anna Bert
# The dialogue and the report take milliseconds; a kill before the report
# would fail the check of stderr below, not pass it.
sleep 1
disown "$e2e_xvfb_pid"
kill -KILL "$e2e_xvfb_pid"
e2e_wait_for 2 ended "$pid" || e2e_fail "in the report's wait: the program runs on 2 s after its X server was killed"
e2e_wait_exit "$pid"
((e2e_status == 1)) || e2e_fail "in the report's wait: exit status $e2e_status, expected 1"
[[ $(cat "$e2e_dir/stderr.$pid") == "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050"$'\n'"Verbindung zum Bildschirm verloren" ]] ||
  e2e_fail "in the report's wait, stderr reads \"$(cat "$e2e_dir/stderr.$pid")\""
cd "$e2e_dir"
e2e_xvfb_start
echo "in the report's wait: status 1, the report's line, then the lost display's"

echo "from the kill to the end (polled every 0.05 s): longest $(printf '%s\n' "${e2e_durations[@]}" | sort -n | tail -n1) s of 20"

# An X server that is stopped accepts the connection and never answers.
kill -STOP "$e2e_xvfb_pid"
status=0
start=$EPOCHREALTIME
timeout 20 env RUNDOMAT_DISPLAY=window "$program" 2>"$e2e_dir/stopped.stderr" </dev/null || status=$?
kill -CONT "$e2e_xvfb_pid"
((status == 1)) || e2e_fail "with a stopped X server: exit status $status, expected 1"
[[ $(cat "$e2e_dir/stopped.stderr") == "rundomat: the display $DISPLAY does not answer" ]] ||
  e2e_fail "with a stopped X server, stderr reads \"$(cat "$e2e_dir/stopped.stderr")\""
echo "a stopped X server: status 1 after $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
echo "PASS ($test_name)"

# shellcheck shell=bash
# Helpers for the bash end-to-end scripts of the tones and of the real
# program's window under Xvfb (audio_*_test.sh, race_board_test.sh); the
# window tests themselves are in the Python harness (harness/window.py).
#
# A script sets `test_name`, sources this file and calls e2e_begin. Missing
# tools fail the run; nothing is skipped.

source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"

# The program under test; the probe unless the caller names another.
e2e_probe="${RUNDOMAT_E2E_PROGRAM:-$e2e_build/tests/e2e/probe/rundomat_probe}"
e2e_platform=window

e2e_pids=()
e2e_xvfb_pid=""

e2e_cleanup() {
  local pid
  for pid in "${e2e_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  if [[ -n $e2e_xvfb_pid ]]; then
    kill -TERM "$e2e_xvfb_pid" 2>/dev/null || true
    wait "$e2e_xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$e2e_dir"
}

# Makes the scratch directory `e2e_dir` and starts Xvfb on a display number
# that it picks itself (so parallel runs do not meet), with a screen big
# enough for the window at scale 2. No reset when the last program ends, so
# the keyboard state it leaves can be checked.
e2e_begin() {
  e2e_require Xvfb xdotool xset "$@"
  e2e_require_program "$e2e_probe"
  e2e_dir=$(mktemp -d)
  trap e2e_cleanup EXIT
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$e2e_dir/display" 2>"$e2e_dir/xvfb.log" &
  e2e_xvfb_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $e2e_dir/display ]] && break
    sleep 0.1
  done
  [[ -s $e2e_dir/display ]] || e2e_fail "Xvfb did not start: $(cat "$e2e_dir/xvfb.log")"
  export DISPLAY=":$(head -n1 "$e2e_dir/display")"
}

# e2e_launch CMD... : starts the program in the background; its pid is in
# `e2e_pid`, its stderr in $e2e_dir/stderr.<pid>.
e2e_launch() {
  "$@" 2>"$e2e_dir/stderr.launch" &
  e2e_pid=$!
  e2e_pids+=("$e2e_pid")
  mv "$e2e_dir/stderr.launch" "$e2e_dir/stderr.$e2e_pid"
}

# e2e_window PID : the id of the program's window, once it is mapped.
e2e_window() {
  local pid=$1 id=""
  for ((i = 0; i < 100; i++)); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [[ -n $id ]] && break
    kill -0 "$pid" 2>/dev/null || e2e_fail "the program ended before its window showed"
    sleep 0.1
  done
  [[ -n $id ]] || e2e_fail "no window of process $pid"
  echo "$id"
}

# e2e_send_keys WINDOW KEY... : xdotool key names, one press each.
e2e_send_keys() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window"
  xdotool key --delay 30 "$@"
}

# e2e_lights : "caps num scroll mask" as the X server shows them, e.g. "1 0 1 00000005".
e2e_lights() {
  xset q | awk '
    /LED mask/ { mask = $NF }
    /Caps Lock:/ { for (i = 1; i <= NF; i++) {
        if ($i == "Caps") caps = ($(i + 2) == "on")
        if ($i == "Num") num = ($(i + 2) == "on")
        if ($i == "Scroll") scroll = ($(i + 2) == "on") } }
    END { print caps + 0, num + 0, scroll + 0, mask }'
}

# e2e_dialogue WINDOW TARGET NAME1 NAME2 : the real program's three replies,
# typed ahead, each character a key and each reply ended by Return.
e2e_dialogue() {
  local window=$1 reply i
  local -a keys=()
  shift
  for reply in "$@"; do
    for ((i = 0; i < ${#reply}; i++)); do keys+=("${reply:i:1}"); done
    keys+=(Return)
  done
  e2e_send_keys "$window" "${keys[@]}"
}

# e2e_lights_are "CAPS NUM SCROLL" : the lock lights are as given, e.g. "1 1 0".
e2e_lights_are() { [[ $(e2e_lights | cut -d' ' -f1-3) == "$1" ]]; }

# e2e_countdown WINDOW : the real program's start countdown: "s", then a
# blank ends each of the four pauses; the lights show three, two, one, then
# none, and the race runs.
e2e_countdown() {
  e2e_send_keys "$1" s
  local lights
  for lights in "1 1 1" "1 1 0" "0 1 0" "0 0 0"; do
    sleep 0.3
    e2e_send_keys "$1" space
    e2e_wait_for 10 e2e_lights_are "$lights" || e2e_fail "the lights never showed \"$lights\""
  done
  sleep 0.3
}

# e2e_laps WINDOW KEY... : one key after the other, apart by more than the
# lap-key lockout.
e2e_laps() {
  local window=$1 key
  shift
  for key in "$@"; do
    e2e_send_keys "$window" "$key"
    sleep 0.5
  done
}

# e2e_wait_exit PID : waits for the program; its exit status is in `e2e_status`.
e2e_wait_exit() {
  e2e_status=0
  { wait "$1"; } 2>/dev/null || e2e_status=$?
}

# e2e_measure_tone RAW RATE : reads signed 16-bit mono samples and prints
# "seconds frequency": the time from the first to the last sounding sample and
# the frequency counted from the rising zero crossings.
e2e_measure_tone() {
  sox -t raw -r "$2" -e signed -b 16 -c 1 "$1" -t dat - | awk -v rate="$2" '
    /^;/ { next }
    { v = $2
      if (v != 0) {
        if (!first) first = NR
        last = NR
        if (v > 0 && previous <= 0) { if (!rise1) rise1 = NR; riseN = NR; rises++ }
      }
      previous = v }
    END {
      if (rises < 2) { print 0, 0; exit }
      printf "%.4f %.2f\n", (last - first + 1) / rate, (rises - 1) * rate / (riseN - rise1) }'
}

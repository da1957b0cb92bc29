#!/usr/bin/env bash
# The keyboard status byte reaches the X server's lock lights, and the lights
# the program found are back when it has ended.
set -euo pipefail
test_name=window_lights
source "$(dirname "${BASH_SOURCE[0]}")/probe/window_session.sh"
e2e_begin

# Status byte, then "caps num scroll" as `xset q` must show them. Bits other
# than the locks (0x80 Insert, 0x08 Alt, 0x02 Shift) light nothing.
cases=(
  "70 1 1 1"
  "40 1 0 0"
  "22 0 1 0"
  "9A 0 0 1"
  "00 0 0 0"
)

[[ $(e2e_lights) == "0 0 0 00000000" ]] || e2e_fail "the lights are not off at the start: $(e2e_lights)"
for c in "${cases[@]}"; do
  read -r flags caps num scroll <<<"$c"
  ready="$e2e_dir/ready.$flags"
  e2e_launch "$e2e_probe" "$e2e_platform" --flags "$flags" --ready "$ready"
  pid=$e2e_pid
  e2e_wait_for 10 test -s "$ready" || e2e_fail "flags $flags: the probe did not get ready"
  mask=$(printf '%08X' $((caps | num << 1 | scroll << 2)))
  expected="$caps $num $scroll $mask"
  e2e_wait_for 5 test "$(e2e_lights)" == "$expected" ||
    e2e_fail "flags $flags: lights $(e2e_lights), expected $expected"
  kill -TERM "$pid"
  e2e_wait_exit "$pid"
  [[ $(e2e_lights) == "0 0 0 00000000" ]] || e2e_fail "flags $flags: lights left on after the end: $(e2e_lights)"
  echo "flags $flags: lights $expected"
done
# Caps Lock on before the start (left on by a probe that was killed before it
# could restore anything): the status byte starts with it, so "g" gives "G",
# and the lights stay as found.
e2e_launch "$e2e_probe" "$e2e_platform" --flags 40 --ready "$e2e_dir/ready.killed"
pid=$e2e_pid
e2e_wait_for 10 test -s "$e2e_dir/ready.killed" || e2e_fail "the probe did not get ready"
kill -KILL "$pid"
e2e_wait_exit "$pid"
[[ $(e2e_lights) == "1 0 0 00000001" ]] || e2e_fail "Caps Lock is not on before the start: $(e2e_lights)"
e2e_launch "$e2e_probe" "$e2e_platform" --keys "$e2e_dir/keys" --ready "$e2e_dir/ready.start"
pid=$e2e_pid
e2e_wait_for 10 test -s "$e2e_dir/ready.start" || e2e_fail "the probe did not get ready"
e2e_send_keys "$(e2e_window "$pid")" g
e2e_wait_for 5 e2e_has_lines "$e2e_dir/keys" 1 || e2e_fail "no key arrived"
[[ $(cat "$e2e_dir/keys") == 47 ]] || e2e_fail "\"g\" with Caps Lock on at the start gave $(cat "$e2e_dir/keys")"
kill -TERM "$pid"
e2e_wait_exit "$pid"
[[ $(e2e_lights) == "1 0 0 00000001" ]] || e2e_fail "the lights found at the start changed: $(e2e_lights)"
echo "Caps Lock at the start: \"g\" gives 47, lights kept"
echo "PASS $test_name"

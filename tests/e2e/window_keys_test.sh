#!/usr/bin/env bash
# Keys typed into the window reach PollKey as the console's CP437 text: the
# status byte turns letters, function and cursor keys give byte 0 and the PC
# scan code, other characters come through code page 437. A pass that reads
# the clock and finds no key waits for the clock's next hundredth, and
# signals end the program.
set -euo pipefail
test_name=window_keys
source "$(dirname "${BASH_SOURCE[0]}")/probe/window_session.sh"
e2e_begin

# The probe starts with the status byte 0x40 (Caps Lock) and waits in Pause(0):
# the first key must wake it and stay for PollKey. Each row: xdotool keys,
# then the PollKey results they give, "-" for none.
key_table="${RUNDOMAT_E2E_KEY_TABLE:-$e2e_dir/keys.table}"
if [[ -z ${RUNDOMAT_E2E_KEY_TABLE:-} ]]; then
  cat >"$key_table" <<'TABLE'
g                   47
shift+g             67
F1                  00 3B
F12                 00 86
Up Left             00 48|00 4B
Home End            00 47|00 4F
Prior Next          00 49|00 51
Down Right          00 50|00 4D
Insert Delete       00 52|00 53
F11 F11             -
Return BackSpace    0D|08
Tab Escape          09|1B
ctrl+c              03
1 space comma       31|20|2C
KP_Home KP_Delete   00 47|00 53
Num_Lock KP_Home    37
KP_Up KP_Insert     38|30
Num_Lock KP_End     00 4F
Caps_Lock g         67
adiaeresis          84
shift+adiaeresis    8E
ssharp              E1
shift+g             47
udiaeresis          81
TABLE
fi
flags="${RUNDOMAT_E2E_KEY_FLAGS:-40}"

keys_file="$e2e_dir/keys.out"
e2e_launch "$e2e_probe" "$e2e_platform" --flags "$flags" --keys "$keys_file" \
  --ready "$e2e_dir/ready" --poll-check "$e2e_dir/poll" --wait-key
pid=$e2e_pid
e2e_wait_for 10 test -s "$e2e_dir/ready" || e2e_fail "the probe did not get ready"
window=$(e2e_window "$pid")

# A pass that reads the clock and finds no key waits in PollKey for the
# clock's next hundredth: about 10 ms a pass, and nearly every pass a new
# reading (a wait that ended early or slept past a hundredth would show).
read -r poll_ms poll_fresh <"$e2e_dir/poll"
awk -v ms="$poll_ms" -v fresh="$poll_fresh" 'BEGIN { exit !(ms > 8 && ms < 12.5 && fresh >= 0.9) }' ||
  e2e_fail "a clock pass took $poll_ms ms, $poll_fresh of them with a new reading"
echo "clock pass without a key: $poll_ms ms, $poll_fresh with a new reading"

expected=()
while read -r line; do
  [[ -z $line ]] && continue
  keys=$(sed -E 's/ {2,}.*//' <<<"$line")
  results=$(sed -E 's/^.* {2,}//' <<<"$line")
  read -ra key_names <<<"$keys"
  e2e_send_keys "$window" "${key_names[@]}"
  if [[ $results != "-" ]]; then
    IFS='|' read -ra parts <<<"$results"
    expected+=("${parts[@]}")
  fi
  e2e_wait_for 5 e2e_has_lines "$keys_file" "${#expected[@]}" ||
    e2e_fail "after \"$keys\": $(wc -l <"$keys_file" 2>/dev/null || echo 0) results, expected ${#expected[@]}"
done <"$key_table"
sleep 0.3
printf '%s\n' "${expected[@]}" >"$e2e_dir/keys.expected"
diff -u "$e2e_dir/keys.expected" "$keys_file" || e2e_fail "PollKey gave other results (- expected, + actual)"
echo "keys: ${#expected[@]} results as expected"

kill -HUP "$pid"
e2e_wait_exit "$pid"
((e2e_status == 129)) || e2e_fail "SIGHUP ended the probe with status $e2e_status, expected 129"
echo "SIGHUP: status 129"

# "Gg" typed 100 times with no time between the keys, as a lap sensor may:
# each letter as shifted at its own moment, none lost. Then characters that
# have no place in a text (code page 437 keeps "♪" in the byte of Enter, "€"
# it has not) give nothing and leave the letters around them as they are.
fast_file="$e2e_dir/fast.out"
e2e_launch "$e2e_probe" "$e2e_platform" --keys "$fast_file" --ready "$e2e_dir/ready.fast"
pid=$e2e_pid
e2e_wait_for 10 test -s "$e2e_dir/ready.fast" || e2e_fail "the probe for fast keys did not get ready"
window=$(e2e_window "$pid")
xdotool windowfocus --sync "$window"
xdotool type --delay 0 "$(printf 'Gg%.0s' {1..100})"
e2e_wait_for 10 e2e_has_lines "$fast_file" 200 || e2e_fail "of 200 fast keys $(wc -l <"$fast_file") arrived"
big=$(grep -cx 47 "$fast_file" || true) small=$(grep -cx 67 "$fast_file" || true)
[[ $(paste -sd' ' "$fast_file") == "$(printf '47 67 %.0s' {1..99})47 67" ]] ||
  e2e_fail "\"Gg\" 100 times at 0 ms gave $big G and $small g, not alternating"
echo "Gg 100 times at 0 ms: 100 G and 100 g, in their order"
xdotool type --delay 30 "x♪€☺y"
e2e_wait_for 5 e2e_has_lines "$fast_file" 202 || e2e_fail "x and y did not arrive around the refused characters"
sleep 0.3
[[ $(tail -n +201 "$fast_file" | paste -sd' ') == "78 79" ]] ||
  e2e_fail "x♪€☺y gave $(tail -n +201 "$fast_file" | paste -sd' ')"
echo "x♪€☺y: x and y, nothing between them"

# F11 without a window manager (Xvfb runs none): the window covers the
# screen, and the next F11 gives it its place back. A key right behind F11 is
# read at once, not after a wait for a window manager that does not come: the
# key file's time of change against the moment the keys were sent.
geometry() { xdotool getwindowgeometry "$window" | awk '/Position/ { p = $2 } /Geometry/ { g = $2 } END { print p, g }'; }
geometry_is() { [[ $(geometry) == "$1" ]]; }
before=$(geometry)
delays=()
for toggle in 1 2 3 4; do
  lines=$(wc -l <"$fast_file")
  sent=$EPOCHREALTIME
  xdotool key --delay 0 F11 g
  e2e_wait_for 5 e2e_has_lines "$fast_file" $((lines + 1)) || e2e_fail "the g behind F11 did not arrive"
  delays+=("$(awk -v a="$sent" -v b="$(stat -c %.9Y "$fast_file")" 'BEGIN { printf "%.3f", b - a }')")
  if ((toggle % 2)); then
    e2e_wait_for 5 geometry_is "0,0 1600x1200" || e2e_fail "after F11 the window stands at $(geometry), not over the screen"
  else
    e2e_wait_for 5 geometry_is "$before" || e2e_fail "after the second F11 the window stands at $(geometry), not at $before"
  fi
done
slowest=$(printf '%s\n' "${delays[@]}" | sort -n | tail -n1)
awk -v d="$slowest" 'BEGIN { exit !(d < 0.06) }' || e2e_fail "a key behind F11 was read $slowest s after it was sent"
echo "F11: the window covers the screen and comes back ($before); a key behind it read within $slowest s"
# Every signal whose default ends a process ends the window as SIGTERM does.
kill -USR1 "$pid"
e2e_wait_exit "$pid"
((e2e_status == 138)) || e2e_fail "SIGUSR1 ended the probe with status $e2e_status, expected 138"
echo "SIGUSR1: status 138"

# A failing console call: the error report waits for a key, then the message
# goes to stderr as UTF-8 and the program ends with the console's status.
failure_status="${RUNDOMAT_E2E_FAILURE_STATUS:-1}"
e2e_launch "$e2e_probe" "$e2e_platform" --ready "$e2e_dir/ready.fail" --fail
pid=$e2e_pid
e2e_wait_for 10 test -s "$e2e_dir/ready.fail" || e2e_fail "the failing probe did not get ready"
window=$(e2e_window "$pid")
sleep 0.3
e2e_send_keys "$window" space
e2e_wait_exit "$pid"
((e2e_status == failure_status)) || e2e_fail "the failure ended the probe with $e2e_status, expected $failure_status"
grep -Eqx 'Unzulässiger Funktionsaufruf in Modul .{8} an Adresse [0-9A-F]{4}:[0-9A-F]{4}' "$e2e_dir/stderr.$pid" ||
  e2e_fail "stderr lacks the error report: $(cat "$e2e_dir/stderr.$pid")"
echo "failure: status $failure_status, report on stderr"
echo "PASS $test_name"

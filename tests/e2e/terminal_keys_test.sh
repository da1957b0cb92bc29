#!/usr/bin/env bash
# Keys on the terminal platform under tmux, driven by the probe: typed UTF-8
# arrives as CP437, function and cursor keys as 0 and the scan code, Esc,
# Enter, Backspace, Tab and Ctrl+C as their bytes; a character without a CP437
# form, or one that code page 437 keeps in a control byte, rings the bell and
# arrives not at all. A pass that reads the clock and finds no key waits for
# the clock's next hundredth. Ctrl+Z gives the shell a sane terminal, SIGCONT takes it
# back with the screen redrawn, and SIGHUP ends the probe with 129. A long
# wait wakes for a key, a resize and a signal; a failure's report waits for
# a key and goes to stderr. Without a usable terminal the probe does not start.
set -euo pipefail
test_name=terminal_keys
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
tmux_begin
probe="$e2e_build/tests/e2e/probe/rundomat_probe"
e2e_require_program "$probe"

# start ARGS... : the probe, typed into an interactive shell in a fresh 80x30
# pane, so Ctrl+Z stops it as a job; the job notes the probe's pid, then its
# exit status and the terminal modes it left.
start() {
  tmux_new_server
  rm -f "$root"/{pid,status,stty,ready,keys,poll}
  cat >"$root/run.sh" <<EOF
sh -c 'echo \$\$ >"$root/pid"; exec "\$0" "\$@"' "$probe" terminal "\$@" 2>"$root/stderr"
echo \$? >"$root/status"
stty -a >"$root/stty"
EOF
  pane_start probe "env PS1='$ ' ENV= sh -i"
  pane_type probe "sh '$root/run.sh' $*"
  pane_keys probe Enter
}
# wait_keys SECONDS N : until the probe has logged N keys.
wait_keys() {
  e2e_wait_for "$1" e2e_has_lines "$root/keys" "$2" ||
    e2e_fail "the probe logged $(cat "$root/keys" 2>/dev/null | wc -l) keys, not $2: $(cat "$root/keys" 2>/dev/null)"
}
probe_state_is() { [[ $(ps -o stat= -p "$(cat "$root/pid")") =~ $1 ]]; }
# wait_state SECONDS PATTERN : until the probe's process state matches.
wait_state() {
  e2e_wait_for "$1" probe_state_is "$2" || e2e_fail "the probe's state stays $(ps -o stat= -p "$(cat "$root/pid")"), not $2"
}

start --keys "$root/keys" --ready "$root/ready" --poll-check "$root/poll"
pane_wait_file probe 10 "$root/ready"
pane_wait probe 5 "Zeile 30"

pane_type probe "Jürgen"
pane_keys probe F1 F10 F11 F12 Up Down Left Right Home End PPage NPage IC DC
pane_keys probe Escape
sleep 0.2 # the lone Esc counts once its wait is over
pane_keys probe Enter BSpace Tab C-c
# One key a line: the typed name, the keys without a character, the others.
expected=$(printf '%s\n' 4A 81 72 67 65 6E \
  "00 3B" "00 44" "00 85" "00 86" "00 48" "00 50" "00 4B" "00 4D" "00 47" "00 4F" "00 49" "00 51" "00 52" "00 53" \
  1B 0D 08 09 03)
wait_keys 5 "$(wc -l <<<"$expected")"
[[ $(cat "$root/keys") == "$expected" ]] || e2e_fail "the keys arrived as
$(cat "$root/keys")"

# "€" has no CP437 form, and "♪", "☺" and "→" stand in its control bytes
# (0x0D is Enter's): the bell, and no key.
lines=$(wc -l <"$root/keys")
pane_type probe "€♪☺→x"
wait_keys 5 $((lines + 1))
sleep 0.2
[[ $(tail -n +$((lines + 1)) "$root/keys") == "78" ]] || e2e_fail "after \"€♪☺→x\" the keys were: $(tail -n +$((lines + 1)) "$root/keys")"
[[ $(pane_value probe '#{window_bell_flag}') == 1 ]] || e2e_fail "no bell for \"€♪☺→\""

# A pass that reads the clock and finds no key waits for the clock's next
# hundredth: about 10 ms, and nearly every pass a new reading.
read -r poll_ms poll_fresh <"$root/poll"
echo "a clock pass without a key takes $poll_ms ms, $poll_fresh of them with a new reading"
awk -v ms="$poll_ms" -v fresh="$poll_fresh" 'BEGIN { exit !(ms > 8 && ms < 12.5 && fresh >= 0.9) }' ||
  e2e_fail "a clock pass without a key takes $poll_ms ms, $poll_fresh with a new reading"

# Ctrl+Z stops the probe with the terminal given back; SIGCONT resumes it.
pane_keys probe C-z
wait_state 5 '^T'
pane_modes probe | grep -qE '(^| )icanon( |;|$)' || e2e_fail "the stopped probe left the terminal raw"
[[ $(pane_value probe '#{alternate_on}') == 0 ]] || e2e_fail "the stopped probe stays on the alternate screen"
pane_type probe "fg"
pane_keys probe Enter
wait_state 5 '^[SR]'
pane_wait probe 5 "Zeile 30"
[[ $(pane_value probe '#{alternate_on}') == 1 ]] || e2e_fail "the resumed probe is not on the alternate screen"
pane_modes probe | grep -qE '(^| )-icanon( |;|$)' || e2e_fail "the resumed probe did not take the terminal raw again"
pane_type probe "g"
wait_keys 5 $((lines + 2))
[[ $(tail -n 1 "$root/keys") == "67" ]] || e2e_fail "after resuming \"g\" arrived as $(tail -n 1 "$root/keys")"

kill -HUP "$(cat "$root/pid")"
pane_wait_file probe 5 "$root/status"
[[ $(cat "$root/status") == 129 ]] || e2e_fail "SIGHUP gave exit status $(cat "$root/status")"
pane_wait_file probe 5 "$root/stty"
stty_sane "$root/stty"

# A long wait (Pause(0)) is woken by a resize, which redraws at once, by a
# key, and in a second run by SIGTERM.
start --wait-key --keys "$root/keys" --ready "$root/ready"
pane_wait_file probe 10 "$root/ready"
pane_wait probe 5 "Zeile 30"
tmx resize-window -t probe -x 70 -y 20
pane_wait probe 2 "too small"
tmx resize-window -t probe -x 80 -y 30
pane_wait probe 2 "Zeile 30"
pane_type probe "a"
wait_keys 1 1
[[ $(cat "$root/keys") == "61" ]] || e2e_fail "the key that ended the wait arrived as $(cat "$root/keys")"
start --wait-key --ready "$root/ready"
pane_wait_file probe 10 "$root/ready"
kill -TERM "$(cat "$root/pid")"
pane_wait_file probe 2 "$root/status"
[[ $(cat "$root/status") == 143 ]] || e2e_fail "SIGTERM in a long wait gave exit status $(cat "$root/status")"

# A failing console call: the report waits for a key on the terminal, then
# the message goes to stderr as UTF-8 after the terminal is given back.
start --fail --ready "$root/ready"
pane_wait probe 10 "Beliebige Taste zum Fortsetzen drücken"
pane_type probe "x"
pane_wait_file probe 5 "$root/status"
[[ $(cat "$root/status") == 1 ]] || e2e_fail "the failure ended the probe with $(cat "$root/status")"
grep -Eqx 'Unzulässiger Funktionsaufruf in Modul .{8} an Adresse [0-9A-F]{4}:[0-9A-F]{4}' "$root/stderr" ||
  e2e_fail "stderr lacks the error report: $(cat "$root/stderr")"
pane_wait_file probe 5 "$root/stty"
stty_sane "$root/stty"
[[ $(pane_value probe '#{alternate_on}') == 0 ]] || e2e_fail "the failure left the alternate screen on"

# No terminal, or a terminal type that cannot be driven: a message, no start.
# The pane's terminal stands in for the one missing.
pane_fresh probe sh
tty=$(pane_value probe '#{pane_tty}')
# refused WHY MESSAGE COMMAND... : the command fails with status 3 and the message.
refused() {
  local why=$1 expected=$2
  shift 2
  local status=0
  "$@" 2>"$root/refused" || status=$?
  ((status == 3)) || e2e_fail "$why: the probe ran on (status $status)"
  [[ $(cat "$root/refused") == "rundomat_probe: $expected" ]] || e2e_fail "$why: the message reads \"$(cat "$root/refused")\""
}
no_terminal="the terminal display needs standard input and output on a terminal"
refused "stdin from /dev/null" "$no_terminal" "$probe" terminal </dev/null >"$tty"
refused "stdout to a file" "$no_terminal" "$probe" terminal <"$tty" >"$root/out"
refused "TERM unknown" "the terminal type TERM=no-such-terminal is not in the terminal database" \
  env TERM=no-such-terminal "$probe" terminal <"$tty" >"$tty"
refused "TERM=dumb" "the terminal type TERM=dumb cannot place the cursor" \
  env TERM=dumb "$probe" terminal <"$tty" >"$tty"
refused "TERM unset" "the terminal display needs TERM to name the terminal type" \
  env -u TERM "$probe" terminal <"$tty" >"$tty"

echo "PASS ($test_name)"

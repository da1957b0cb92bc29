#!/usr/bin/env bash
# Keys on the terminal platform under tmux, driven by the probe: typed UTF-8
# arrives as CP437, function and cursor keys as 0 and the scan code, Esc,
# Enter, Backspace, Tab and Ctrl+C as their bytes; a character without a CP437
# form rings the bell and arrives not at all. A poll that finds no key takes
# about its 1 ms. Ctrl+Z gives the shell a sane terminal, SIGCONT takes it
# back with the screen redrawn, and SIGHUP ends the probe with 129. A long
# wait wakes for a key, a resize and a signal; a failure's report waits for
# a key and goes to stderr. Without a usable terminal the probe does not start.
set -euo pipefail
test_name=terminal_keys

fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}
command -v tmux >/dev/null || fail "the tool tmux is missing (scripts/setup.sh installs it)"
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
probe="$RUNDOMAT_BUILD_DIR/tests/e2e/probe/rundomat_probe"
[[ -x $probe ]] || fail "no program at $probe (build the target rundomat_probe)"
export LC_ALL=C.UTF-8

dir=$(mktemp -d)
# Each pane has a tmux server of its own: a new one on a dying server's
# socket could fail.
socket="rundomat-$test_name-$$"
panes=0
tmx() { tmux -L "$socket-$panes" -f /dev/null "$@"; }
cleanup() {
  local n
  for ((n = 1; n <= panes; n++)); do tmux -L "$socket-$n" kill-server 2>/dev/null || true; done
  rm -rf "$dir"
}
# new_pane COMMAND : a fresh 80x30 pane running the command; the last one ends.
new_pane() {
  tmx kill-server 2>/dev/null || true
  panes=$((panes + 1))
  tmx new-session -d -x 80 -y 30 -s probe "$1"
}
trap cleanup EXIT

# start ARGS... : the probe, typed into an interactive shell in a fresh 80x30
# pane, so Ctrl+Z stops it as a job; the job notes the probe's pid, then its
# exit status and the terminal modes it left.
start() {
  rm -f "$dir"/{pid,status,stty,ready,keys,poll}
  cat >"$dir/run.sh" <<EOF
sh -c 'echo \$\$ >"$dir/pid"; exec "\$0" "\$@"' "$probe" terminal "\$@" 2>"$dir/stderr"
echo \$? >"$dir/status"
stty -a >"$dir/stty"
EOF
  new_pane "env PS1='$ ' ENV= sh -i"
  tmx send-keys -t probe -l "sh '$dir/run.sh' $*"
  tmx send-keys -t probe Enter
}
screen() { tmx capture-pane -p -t probe; }
# wait_file SECONDS FILE
wait_file() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    [[ -s $2 ]] && return 0
    sleep 0.05
  done
  fail "no $(basename "$2") within $1 s; the pane shows:
$(screen)"
}
# wait_screen SECONDS TEXT
wait_screen() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    screen | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "the pane never showed \"$2\"; it shows:
$(screen)"
}
# sane FILE : the modes of `stty -a` are those of a shell.
sane() {
  grep -qE '(^| )icanon( |;|$)' "$1" && grep -qE '(^| )echo( |;|$)' "$1" ||
    fail "the terminal is left raw: $(cat "$1")"
}
# The modes of the pane's terminal as they stand.
tty_modes() { stty -a -F "$(tmx display -p -t probe '#{pane_tty}')"; }
# wait_keys SECONDS N : until the probe has logged N keys.
wait_keys() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    [[ -f $dir/keys ]] && (($(wc -l <"$dir/keys") >= $2)) && return 0
    sleep 0.05
  done
  fail "the probe logged $(cat "$dir/keys" 2>/dev/null | wc -l) keys, not $2: $(cat "$dir/keys" 2>/dev/null)"
}
# wait_state SECONDS PATTERN : until the probe's process state matches.
wait_state() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    [[ $(ps -o stat= -p "$(cat "$dir/pid")") =~ $2 ]] && return 0
    sleep 0.05
  done
  fail "the probe's state stays $(ps -o stat= -p "$(cat "$dir/pid")"), not $2"
}

start --keys "$dir/keys" --ready "$dir/ready" --poll-check "$dir/poll"
wait_file 10 "$dir/ready"
wait_screen 5 "Zeile 30"

tmx send-keys -t probe -l "Jürgen"
tmx send-keys -t probe F1 F10 F11 F12 Up Down Left Right Home End PPage NPage IC DC
tmx send-keys -t probe Escape
sleep 0.2 # the lone Esc counts once its wait is over
tmx send-keys -t probe Enter BSpace Tab C-c
# One key a line: the typed name, the keys without a character, the others.
expected=$(printf '%s\n' 4A 81 72 67 65 6E \
  "00 3B" "00 44" "00 85" "00 86" "00 48" "00 50" "00 4B" "00 4D" "00 47" "00 4F" "00 49" "00 51" "00 52" "00 53" \
  1B 0D 08 09 03)
wait_keys 5 "$(wc -l <<<"$expected")"
[[ $(cat "$dir/keys") == "$expected" ]] || fail "the keys arrived as
$(cat "$dir/keys")"

# "€" has no CP437 form: the bell, and no key.
lines=$(wc -l <"$dir/keys")
tmx send-keys -t probe -l "€x"
wait_keys 5 $((lines + 1))
sleep 0.2
[[ $(tail -n +$((lines + 1)) "$dir/keys") == "78" ]] || fail "after \"€x\" the keys were: $(tail -n +$((lines + 1)) "$dir/keys")"
[[ $(tmx display -p -t probe '#{window_bell_flag}') == 1 ]] || fail "no bell for \"€\""

poll=$(cat "$dir/poll")
echo "a PollKey without a key takes $poll ms"
awk -v ms="$poll" 'BEGIN { exit !(ms < 3) }' || fail "a PollKey without a key takes $poll ms, not about 1 ms"

# Ctrl+Z stops the probe with the terminal given back; SIGCONT resumes it.
tmx send-keys -t probe C-z
wait_state 5 '^T'
tty_modes | grep -qE '(^| )icanon( |;|$)' || fail "the stopped probe left the terminal raw"
[[ $(tmx display -p -t probe '#{alternate_on}') == 0 ]] || fail "the stopped probe stays on the alternate screen"
tmx send-keys -t probe -l "fg"
tmx send-keys -t probe Enter
wait_state 5 '^[SR]'
wait_screen 5 "Zeile 30"
[[ $(tmx display -p -t probe '#{alternate_on}') == 1 ]] || fail "the resumed probe is not on the alternate screen"
tty_modes | grep -qE '(^| )-icanon( |;|$)' || fail "the resumed probe did not take the terminal raw again"
tmx send-keys -t probe -l "g"
wait_keys 5 $((lines + 2))
[[ $(tail -n 1 "$dir/keys") == "67" ]] || fail "after resuming \"g\" arrived as $(tail -n 1 "$dir/keys")"

kill -HUP "$(cat "$dir/pid")"
wait_file 5 "$dir/status"
[[ $(cat "$dir/status") == 129 ]] || fail "SIGHUP gave exit status $(cat "$dir/status")"
wait_file 5 "$dir/stty"
sane "$dir/stty"

# A long wait (Pause(0)) is woken by a resize, which redraws at once, by a
# key, and in a second run by SIGTERM.
start --wait-key --keys "$dir/keys" --ready "$dir/ready"
wait_file 10 "$dir/ready"
wait_screen 5 "Zeile 30"
tmx resize-window -t probe -x 70 -y 20
wait_screen 2 "too small"
tmx resize-window -t probe -x 80 -y 30
wait_screen 2 "Zeile 30"
tmx send-keys -t probe -l "a"
wait_keys 1 1
[[ $(cat "$dir/keys") == "61" ]] || fail "the key that ended the wait arrived as $(cat "$dir/keys")"
start --wait-key --ready "$dir/ready"
wait_file 10 "$dir/ready"
kill -TERM "$(cat "$dir/pid")"
wait_file 2 "$dir/status"
[[ $(cat "$dir/status") == 143 ]] || fail "SIGTERM in a long wait gave exit status $(cat "$dir/status")"

# A failing console call: the report waits for a key on the terminal, then
# the message goes to stderr as UTF-8 after the terminal is given back.
start --fail --ready "$dir/ready"
wait_screen 10 "Beliebige Taste zum Fortsetzen drücken"
tmx send-keys -t probe -l "x"
wait_file 5 "$dir/status"
[[ $(cat "$dir/status") == 1 ]] || fail "the failure ended the probe with $(cat "$dir/status")"
grep -Eqx 'Unzulässiger Funktionsaufruf in Modul .{8} an Adresse [0-9A-F]{4}:[0-9A-F]{4}' "$dir/stderr" ||
  fail "stderr lacks the error report: $(cat "$dir/stderr")"
wait_file 5 "$dir/stty"
sane "$dir/stty"
[[ $(tmx display -p -t probe '#{alternate_on}') == 0 ]] || fail "the failure left the alternate screen on"

# No terminal, or a terminal type that cannot be driven: a message, no start.
# The pane's terminal stands in for the one missing.
new_pane sh
tty=$(tmx display -p -t probe '#{pane_tty}')
# refused WHY MESSAGE COMMAND... : the command fails with status 3 and the message.
refused() {
  local why=$1 expected=$2
  shift 2
  local status=0
  "$@" 2>"$dir/refused" || status=$?
  ((status == 3)) || fail "$why: the probe ran on (status $status)"
  [[ $(cat "$dir/refused") == "rundomat_probe: $expected" ]] || fail "$why: the message reads \"$(cat "$dir/refused")\""
}
no_terminal="the terminal display needs standard input and output on a terminal"
refused "stdin from /dev/null" "$no_terminal" "$probe" terminal </dev/null >"$tty"
refused "stdout to a file" "$no_terminal" "$probe" terminal <"$tty" >"$dir/out"
refused "TERM unknown" "the terminal type TERM=no-such-terminal is not in the terminal database" \
  env TERM=no-such-terminal "$probe" terminal <"$tty" >"$tty"
refused "TERM=dumb" "the terminal type TERM=dumb cannot place the cursor" \
  env TERM=dumb "$probe" terminal <"$tty" >"$tty"
refused "TERM unset" "the terminal display needs TERM to name the terminal type" \
  env -u TERM "$probe" terminal <"$tty" >"$tty"

echo "PASS ($test_name)"

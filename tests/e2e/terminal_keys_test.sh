#!/usr/bin/env bash
# Keys on the terminal platform under tmux, driven by the probe: typed UTF-8
# arrives as CP437, function and cursor keys as 0 and the scan code, Esc,
# Enter, Backspace, Tab and Ctrl+C as their bytes; a character without a CP437
# form rings the bell and arrives not at all. A poll that finds no key takes
# about its 1 ms. Ctrl+Z gives the shell a sane terminal, SIGCONT takes it
# back with the screen redrawn, and SIGHUP ends the probe with 129.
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
socket="rundomat-$test_name-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$dir"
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
  tmx new-session -d -x 80 -y 30 -s probe "env PS1='$ ' ENV= sh -i"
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

echo "PASS ($test_name)"

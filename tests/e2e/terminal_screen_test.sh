#!/usr/bin/env bash
# The terminal platform under tmux, driven by the probe: the graphics screen
# shows the model's grid (pixels as braille where no text stands) in the PC
# colours, a resize below 80x30 shows the message and back the grid again,
# SIGTERM ends with 143 and leaves the alternate screen; the text screen shows
# the model's 25 rows and keeps them after the end, the cursor below. After
# each run the terminal is sane again.
set -euo pipefail
test_name=terminal_screen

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

# start ARGS... : the probe in a fresh 80x30 pane (with TERM=$term when set);
# the pane's shell notes the probe's pid, then its exit status and the
# terminal modes it left.
term=""
start() {
  rm -f "$dir"/{pid,status,stty,ready}
  cat >"$dir/run.sh" <<EOF
${term:+TERM=$term }sh -c 'echo \$\$ >"$dir/pid"; exec "\$0" "\$@"' "$probe" terminal "\$@" 2>"$dir/stderr"
echo \$? >"$dir/status"
stty -a >"$dir/stty"
exec sleep 600
EOF
  new_pane "sh '$dir/run.sh' $*"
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
# pad80 TEXT : to 80 characters (printf would count bytes).
pad80() {
  local text=$1
  while ((${#text} < 80)); do text+=" "; done
  printf '%s' "$text"
}

# Every cell of the pane equals the model's (grid.txt, one line a row), but
# where the model has a blank the pane may show braille: the pixels there.
# Sets `braille` to the number of such cells.
same_as_model() {
  local -a want got
  mapfile -t want <"$dir/grid.txt"
  mapfile -t got < <(screen)
  ((${#got[@]} == 30)) || fail "the pane has ${#got[@]} rows"
  braille=0
  local row column w g
  for ((row = 0; row < 30; row++)); do
    w=$(pad80 "${want[row]}")
    g=$(pad80 "${got[row]}")
    [[ $w == "$g" ]] && continue
    for ((column = 0; column < 80; column++)); do
      [[ ${w:column:1} == "${g:column:1}" ]] && continue
      if [[ ${w:column:1} == " " && ${g:column:1} == [⠀-⣿] ]]; then
        ((braille += 1))
        continue
      fi
      fail "row $((row + 1)), column $((column + 1)): \"${g:column:1}\" where the model has \"${w:column:1}\"
model: ${want[row]}
pane:  ${got[row]}"
    done
  done
}

# The probe's filled circle (centre 400,300, radius 90) and the outline cut
# by the screen's edge show as braille; the circle's centre cell is full.
pixels_shown() {
  ((braille > 200)) || fail "only $braille cells show pixels"
  local centre
  centre=$(screen | sed -n 19p)
  [[ ${centre:50:1} == "⣿" ]] || fail "the circle's centre is \"${centre:50:1}\": $centre"
}

# The probe writes "Farbe N" in colour N on row N: each shows in the terminal
# colour of that PC colour, the bright ones as bright or with bold. The pane
# gives colours as changes, even across rows, so what is in force is the last
# colour set before the text, and bold set since the last reset.
colours_shown() {
  local pane n before since_reset fg base esc=$'\e'
  local -a ansi=(0 4 2 6 1 5 3 7)
  pane=$(tmx capture-pane -e -p -t probe)
  for n in 1 2 3 4 5 6 8 9 10 11 12 13 14 15; do
    before=${pane%%"Farbe $n"[!0-9]*}
    [[ $before =~ ^.*$esc\[([39][0-7])m ]] || fail "no colour before \"Farbe $n\""
    fg=${BASH_REMATCH[1]}
    since_reset=${before##*"$esc[0m"}
    base=$((30 + ansi[n % 8]))
    if ((n < 8)) && [[ $fg == "$base" ]]; then continue; fi
    if ((n >= 8)) && [[ $fg == $((base + 60)) || ($fg == "$base" && $since_reset == *"$esc[1m"*) ]]; then continue; fi
    fail "\"Farbe $n\" is not in colour $n: $(grep -F "Farbe $n" <<<"$pane" | head -n 1 | cat -v)"
  done
}

# --- Graphics screen on the alternate screen.
start --dump "$dir/grid" --ready "$dir/ready"
wait_file 10 "$dir/ready"
wait_screen 5 "Zeile 30"
same_as_model
pixels_shown
colours_shown
[[ $(tmx display -p -t probe '#{alternate_on}') == 1 ]] || fail "the graphics screen is not on the alternate screen"
stty -a -F "$(tmx display -p -t probe '#{pane_tty}')" | grep -qE '(^| )-icanon( |;|$)' ||
  fail "the terminal is not raw while the probe runs"

# Too small, then big enough again.
tmx resize-window -t probe -x 70 -y 20
wait_screen 5 "too small"
screen | grep -q "Farbe" && fail "the board stays on a terminal of 70x20:
$(screen)"
[[ $(screen | head -n 1) == "The terminal is 70x20, too small: rundomat needs 80x30." ]] ||
  fail "the message reads \"$(screen | head -n 1)\""
tmx resize-window -t probe -x 80 -y 30
wait_screen 5 "Zeile 30"
same_as_model
pixels_shown

kill -TERM "$(cat "$dir/pid")"
wait_file 5 "$dir/status"
[[ $(cat "$dir/status") == 143 ]] || fail "SIGTERM gave exit status $(cat "$dir/status")"
wait_file 5 "$dir/stty"
sane "$dir/stty"
[[ $(tmx display -p -t probe '#{alternate_on}') == 0 ]] || fail "the alternate screen is still on after the end"
screen | grep -q "Farbe" && fail "the graphics screen is left on the normal screen:
$(screen)"

# --- Text screen on the normal screen; it stays after the end. An
# eight-colour terminal type: colours 8-15 need bold there.
term=screen
start --text --seconds 1 --dump "$dir/grid"
wait_file 10 "$dir/status"
[[ $(cat "$dir/status") == 0 ]] || fail "the text run ended with $(cat "$dir/status"): $(cat "$dir/stderr")"
wait_file 5 "$dir/stty"
sane "$dir/stty"
expected=$(sed 's/ *$//' "$dir/grid.txt"; printf '\n\n\n\n')
actual=$(screen)
[[ $actual == "$expected" ]] || fail "the text screen after the end:
$actual
--- the model:
$expected"
[[ $(tmx display -p -t probe '#{cursor_y},#{cursor_x}') == "25,0" ]] ||
  fail "the cursor stands at $(tmx display -p -t probe '#{cursor_y},#{cursor_x}'), not below the text"
colours_shown

echo "PASS ($test_name)"

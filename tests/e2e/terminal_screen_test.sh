#!/usr/bin/env bash
# The terminal platform under tmux, driven by the probe: the graphics screen
# shows the model's grid (pixels as braille where no text stands) in the PC
# colours, a resize below 80x30 shows the message and back the grid again,
# SIGTERM ends with 143 and leaves the alternate screen; the text screen shows
# the model's 25 rows and keeps them after the end, the cursor below. After
# each run the terminal is sane again.
set -euo pipefail
test_name=terminal_screen
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
tmux_begin
probe="$e2e_build/tests/e2e/probe/rundomat_probe"
e2e_require_program "$probe"

# start ARGS... : the probe in a fresh 80x30 pane (with TERM=$term when set);
# the pane's shell notes the probe's pid, then its exit status and the
# terminal modes it left.
term=""
start() {
  tmux_new_server
  rm -f "$root"/{pid,status,stty,ready}
  cat >"$root/run.sh" <<EOF
${term:+TERM=$term }sh -c 'echo \$\$ >"$root/pid"; exec "\$0" "\$@"' "$probe" terminal "\$@" 2>"$root/stderr"
echo \$? >"$root/status"
stty -a >"$root/stty"
exec sleep 600
EOF
  pane_start probe "sh '$root/run.sh' $*"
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
  mapfile -t want <"$root/grid.txt"
  mapfile -t got < <(pane_text probe)
  ((${#got[@]} == 30)) || e2e_fail "the pane has ${#got[@]} rows"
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
      e2e_fail "row $((row + 1)), column $((column + 1)): \"${g:column:1}\" where the model has \"${w:column:1}\"
model: ${want[row]}
pane:  ${got[row]}"
    done
  done
}

# The probe's filled circle (centre 400,300, radius 90) and the outline cut
# by the screen's edge show as braille; the circle's centre cell is full.
pixels_shown() {
  ((braille > 200)) || e2e_fail "only $braille cells show pixels"
  local centre
  centre=$(pane_text probe | sed -n 19p)
  [[ ${centre:50:1} == "⣿" ]] || e2e_fail "the circle's centre is \"${centre:50:1}\": $centre"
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
    [[ $before =~ ^.*$esc\[([39][0-7])m ]] || e2e_fail "no colour before \"Farbe $n\""
    fg=${BASH_REMATCH[1]}
    since_reset=${before##*"$esc[0m"}
    base=$((30 + ansi[n % 8]))
    if ((n < 8)) && [[ $fg == "$base" ]]; then continue; fi
    if ((n >= 8)) && [[ $fg == $((base + 60)) || ($fg == "$base" && $since_reset == *"$esc[1m"*) ]]; then continue; fi
    e2e_fail "\"Farbe $n\" is not in colour $n: $(grep -F "Farbe $n" <<<"$pane" | head -n 1 | cat -v)"
  done
}

# --- Graphics screen on the alternate screen.
start --dump "$root/grid" --ready "$root/ready"
pane_wait_file probe 10 "$root/ready"
pane_wait probe 5 "Zeile 30"
same_as_model
pixels_shown
colours_shown
[[ $(pane_value probe '#{alternate_on}') == 1 ]] || e2e_fail "the graphics screen is not on the alternate screen"
pane_modes probe | grep -qE '(^| )-icanon( |;|$)' ||
  e2e_fail "the terminal is not raw while the probe runs"

# Too small, then big enough again.
tmx resize-window -t probe -x 70 -y 20
pane_wait probe 5 "too small"
pane_text probe | grep -q "Farbe" && e2e_fail "the board stays on a terminal of 70x20:
$(pane_text probe)"
[[ $(pane_text probe | head -n 1) == "The terminal is 70x20, too small: rundomat needs 80x30." ]] ||
  e2e_fail "the message reads \"$(pane_text probe | head -n 1)\""
tmx resize-window -t probe -x 80 -y 30
pane_wait probe 5 "Zeile 30"
same_as_model
pixels_shown

kill -TERM "$(cat "$root/pid")"
pane_wait_file probe 5 "$root/status"
[[ $(cat "$root/status") == 143 ]] || e2e_fail "SIGTERM gave exit status $(cat "$root/status")"
pane_wait_file probe 5 "$root/stty"
stty_sane "$root/stty"
[[ $(pane_value probe '#{alternate_on}') == 0 ]] || e2e_fail "the alternate screen is still on after the end"
pane_text probe | grep -q "Farbe" && e2e_fail "the graphics screen is left on the normal screen:
$(pane_text probe)"

# --- Text screen on the normal screen; it stays after the end. An
# eight-colour terminal type: colours 8-15 need bold there.
term=screen
start --text --seconds 1 --dump "$root/grid"
pane_wait_file probe 10 "$root/status"
[[ $(cat "$root/status") == 0 ]] || e2e_fail "the text run ended with $(cat "$root/status"): $(cat "$root/stderr")"
pane_wait_file probe 5 "$root/stty"
stty_sane "$root/stty"
expected=$(sed 's/ *$//' "$root/grid.txt"; printf '\n\n\n\n')
actual=$(pane_text probe)
[[ $actual == "$expected" ]] || e2e_fail "the text screen after the end:
$actual
--- the model:
$expected"
[[ $(pane_value probe '#{cursor_y},#{cursor_x}') == "25,0" ]] ||
  e2e_fail "the cursor stands at $(pane_value probe '#{cursor_y},#{cursor_x}'), not below the text"
colours_shown

echo "PASS ($test_name)"

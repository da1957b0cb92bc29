#!/usr/bin/env bash
# A whole run of the real rundomat on the terminal platform under tmux: the
# dialogue, a race to the target of 2, the finish, "j", a second race, "j"
# again, "b" in stop mode, the farewell. Checks exit status 0, the lap logs'
# tables and rows, and that the V stays readable on the terminal after the end.
set -euo pipefail
test_name=run_terminal
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/lap_logs.sh"
tmux_begin iconv
program="$e2e_programs/rundomat"
e2e_require_program "$program"

# The shell stays after the program, so the pane keeps what it left.
pane_start run "cd '$root' && RUNDOMAT_DISPLAY=terminal '$program' 2>stderr; echo \$? >status; sleep 600"

# finish NAME : the winner's row of the finish picture, the name in its ten
# columns before " hat gewonnen!!!".
finish() {
  pane_wait run 5 "hat gewonnen!!!"
  local row
  row=$(pane_text run | sed -n 23p | sed 's/ *$//')
  [[ $row == "   █                  $1 hat gewonnen!!!" ]] || e2e_fail "the winner's row reads \"$row\""
}
# reply TEXT : a reply to the dialogue or the finish question, ended by Enter.
reply() {
  pane_type run "$1"
  pane_keys run Enter
}

pane_wait run 10 "Wieviele Runden"
reply 2
pane_wait run 5 "ersten Teilnehmers"
reply "Anna"
pane_wait run 5 "zweiten Teilnehmers"
reply "Jürgen"
pane_wait run 5 "im Stoppmodus"

pane_countdown run
pane_laps run g g
finish "Anna      "
reply j
e2e_wait_lines 5 "$root/f1.rnd" 14

pane_countdown run
pane_laps run G G
finish "Jürgen    "
reply j
e2e_wait_lines 5 "$root/f1.rnd" 22
pane_wait run 5 "im Stoppmodus"
pane_type run b

pane_wait run 5 "IRBO"
pane_wait_file run 15 "$root/status"
[[ $(cat "$root/status") == 0 ]] || e2e_fail "exit status $(cat "$root/status"): $(cat "$root/stderr")"

# The V as the farewell leaves it on the 80x25 text screen.
expected_v() {
  local i line
  for ((i = 1; i <= 25; i++)); do
    line=$(printf '%*s' 80 '')
    if ((i <= 23)); then
      line="${line:0:i-1}programmed by Zedro${line:i+18}"
      line="${line:0:61-i}programmed by Zedro${line:80-i}"
    fi
    ((i == 10)) && line="${line:0:39}IRBO${line:43}"
    echo "${line%"${line##*[! ]}"}"
  done
}
actual=$(pane_text run | head -n 25 | sed 's/ *$//')
[[ $actual == "$(expected_v)" ]] || e2e_fail "the V is not on the terminal after the end:
$actual"

# Three tables in each log: laps of participant 1 in the first race, of
# participant 2 in the second, none in the third, left with "b".
[[ $(table_rows "$root/f1.rnd") == "t:2 t:0 t:0" ]] || e2e_fail "f1.rnd tables: $(table_rows "$root/f1.rnd")"
[[ $(table_rows "$root/f2.rnd") == "t:0 t:2 t:0" ]] || e2e_fail "f2.rnd tables: $(table_rows "$root/f2.rnd")"
iconv -f CP437 -t UTF-8 "$root/f2.rnd" | grep -q "^┌─Rundomatika⌐─Jürgen─────────┐"$'\r'"$" ||
  e2e_fail "f2.rnd has no title line with the name in CP437 and CR LF"
echo "PASS ($test_name)"

#!/usr/bin/env bash
# A whole run of the real rundomat on the terminal platform under tmux: the
# dialogue, a race to the target of 2, the finish, "j", a second race, "j"
# again, "b" in stop mode, the farewell. Checks exit status 0, the lap logs'
# tables and rows, and that the V stays readable on the terminal after the end.
set -euo pipefail
test_name=run_terminal
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}
command -v tmux >/dev/null || fail "the tool tmux is missing (scripts/setup.sh installs it)"
command -v iconv >/dev/null || fail "the tool iconv is missing"
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
program="$RUNDOMAT_BUILD_DIR/programs/rundomat"
[[ -x $program ]] || fail "no program at $program (build the target rundomat)"

dir=$(mktemp -d)
socket="rundomat-$test_name-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# The shell stays after the program, so the pane keeps what it left.
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 30 -s run \
  "cd '$dir' && RUNDOMAT_DISPLAY=terminal '$program' 2>stderr; echo \$? >status; sleep 600"

screen() { tmux -L "$socket" capture-pane -p -t run; }
# wait_for SECONDS TEXT : until the pane shows the text.
wait_for() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    screen | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "the terminal never showed \"$2\"; it shows:
$(screen)"
}
# wait_lines SECONDS FILE N : until the log holds at least N lines.
wait_lines() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    [[ -f $dir/$2 ]] && (($(wc -l <"$dir/$2") >= $3)) && return 0
    sleep 0.05
  done
  fail "$2 never reached $3 lines"
}
type_text() { tmux -L "$socket" send-keys -t run -l "$1"; }
enter() { tmux -L "$socket" send-keys -t run Enter; }
# The countdown: one key ends each of its four pauses; a blank, which the
# race ignores.
countdown() {
  type_text s
  local call
  for call in "Achtung!!!" "Auf die..." "...Plätze..." "...fertig..."; do
    wait_for 15 "$call"
    type_text " "
  done
  wait_for 5 "...los!!!"
}
# laps KEY N : N laps, apart by more than the lockout.
laps() {
  local i
  for ((i = 0; i < $2; i++)); do
    type_text "$1"
    sleep 0.5
  done
}

# finish NAME : the winner's row of the finish picture, the name in its ten
# columns before " hat gewonnen!!!".
finish() {
  wait_for 5 "hat gewonnen!!!"
  local row
  row=$(screen | sed -n 23p | sed 's/ *$//')
  [[ $row == "   █                  $1 hat gewonnen!!!" ]] || fail "the winner's row reads \"$row\""
}

wait_for 10 "Wieviele Runden"
type_text 2; enter
wait_for 5 "ersten Teilnehmers"
type_text "Anna"; enter
wait_for 5 "zweiten Teilnehmers"
type_text "Jürgen"; enter
wait_for 5 "im Stoppmodus"

countdown
laps g 2
finish "Anna      "
type_text j; enter
wait_lines 5 f1.rnd 14

countdown
laps G 2
finish "Jürgen    "
type_text j; enter
wait_lines 5 f1.rnd 22
wait_for 5 "im Stoppmodus"
type_text b

wait_for 5 "IRBO"
for ((i = 0; i < 300; i++)); do
  [[ -s $dir/status ]] && break
  sleep 0.05
done
[[ -s $dir/status ]] || fail "the program did not end within 15 s of the farewell"
[[ $(cat "$dir/status") == 0 ]] || fail "exit status $(cat "$dir/status"): $(cat "$dir/stderr")"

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
actual=$(screen | head -n 25 | sed 's/ *$//')
[[ $actual == "$(expected_v)" ]] || fail "the V is not on the terminal after the end:
$actual"

# Three tables in each log: laps of participant 1 in the first race, of
# participant 2 in the second, none in the third, left with "b".
table_rows() { iconv -f CP437 -t UTF-8 "$dir/$1" | awk '
  /^┌─Rundomatika⌐─/ { if (n++) printf " "; rows = 0; next }
  /^│ *[0-9]+    / { rows++ }
  /^└/ { printf "%s:%d", $0 ~ /┘/ ? "t" : "?", rows }
  END { print "" }'; }
[[ $(table_rows f1.rnd) == "t:2 t:0 t:0" ]] || fail "f1.rnd tables: $(table_rows f1.rnd)"
[[ $(table_rows f2.rnd) == "t:0 t:2 t:0" ]] || fail "f2.rnd tables: $(table_rows f2.rnd)"
iconv -f CP437 -t UTF-8 "$dir/f2.rnd" | grep -q "^┌─Rundomatika⌐─Jürgen─────────┐"$'\r'"$" ||
  fail "f2.rnd has no title line with the name in CP437 and CR LF"
echo "PASS ($test_name)"

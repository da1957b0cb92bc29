#!/usr/bin/env bash
# A whole run of the real rundomat under tmux (terminal platform) without an
# audio device: SDL_AUDIODRIVER=none (no driver at all) and dummy (a driver
# that plays nowhere). The countdown's tones are silent and the run goes on
# without a word on stderr. In the first run the terminal shrinks below
# 80x30 during the race: a message stands in place of the board, lap keys
# still count, and the board comes back with them after the resize.
set -euo pipefail
test_name=fault_session

fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}
for tool in tmux iconv; do
  command -v "$tool" >/dev/null || fail "the tool $tool is missing (scripts/setup.sh installs it)"
done
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
program="$(cd "$RUNDOMAT_BUILD_DIR" && pwd)/programs/rundomat"
[[ -x $program ]] || fail "no program at $program (build the target rundomat)"
export LC_ALL=C.UTF-8

root=$(mktemp -d)
socket="rundomat-$test_name-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
tmx() { tmux -L "$socket" -f /dev/null "$@"; }

screen() { tmx capture-pane -p -t "$1"; }
wait_for() {
  local i
  for ((i = 0; i < $2 * 20; i++)); do
    screen "$1" | grep -qF -- "$3" && return 0
    sleep 0.05
  done
  fail "$1 never showed \"$3\"; it shows:
$(screen "$1")"
}
type_text() { tmx send-keys -t "$1" -l "$2"; }
wait_lines() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -f $1 ]] && (($(wc -l <"$1") >= $2)) && return 0
    sleep 0.05
  done
  fail "$1 never reached $2 lines"
}
# lap_rows FILE : "rows:closed" of the file's last table: its lap rows, each
# whole and numbered 1, 2, ..., and 1 when its summary ends it.
row_start='^│ *([0-9]+) '
whole_row='^│ *([0-9]+)    +[0-9]+\.[0-9]{3}   +[0-9]+\.[0-9]{3}│'$'\r''$'
lap_rows() {
  local line rows=0 closed=0
  while IFS= read -r line; do
    [[ $line == ┌─Rundomatika⌐─* ]] && rows=0 && closed=0 && continue
    [[ $line == └──────────────────────────────┘$'\r' ]] && closed=1 && continue
    [[ $line =~ $row_start ]] || continue
    if ! [[ $line =~ $whole_row ]] || ((BASH_REMATCH[1] != rows + 1)); then
      echo "broken after row $rows: $line"
      return
    fi
    rows=$((rows + 1))
  done < <(iconv -f CP437 -t UTF-8 "$1"; echo)
  echo "$rows:$closed"
}
# laps_row NAME : row 11 up to column 60; the lamp outlines stand to its right.
laps_row() {
  local row
  row=$(screen "$1" | sed -n 11p)
  row=${row:0:60}
  echo "${row%"${row##*[! ]}"}"
}
# wait_laps NAME N : until row 11 shows participant 1's N laps, and only them.
wait_laps() {
  local expected="  gefahrene Runden   :          $2" i
  for ((i = 0; i < 100; i++)); do
    [[ $(laps_row "$1") == "$expected" ]] && return 0
    sleep 0.05
  done
  fail "$1: row 11 reads \"$(laps_row "$1")\", not \"$expected\""
}

# session DRIVER RESIZE : a race to 3 laps of participant 1, the finish, the
# farewell; with RESIZE=1 the terminal is 70x20 for the second lap.
session() {
  local name=$1 resize=$2 dir=$root/$1 i
  mkdir "$dir"
  tmx new-session -d -x 80 -y 30 -s "$name" \
    "cd '$dir' && SDL_AUDIODRIVER=$1 RUNDOMAT_DISPLAY=terminal '$program' 2>'$root/$name.stderr'; echo \$? >'$root/$name.status'; sleep 600"
  wait_for "$name" 10 "Wieviele Runden"
  type_text "$name" $'3\rAnna\rBert\r'
  wait_for "$name" 5 "im Stoppmodus"
  type_text "$name" s
  local call
  for call in "Achtung!!!" "Auf die..." "...Plätze..." "...fertig..."; do
    wait_for "$name" 15 "$call"
    type_text "$name" " "
  done
  wait_for "$name" 5 "...los!!!"
  type_text "$name" g
  wait_lines "$dir/f1.rnd" 5
  wait_laps "$name" 1
  sleep 0.4
  if ((resize)); then
    tmx resize-window -t "$name" -x 70 -y 20
    wait_for "$name" 5 "too small"
    [[ $(screen "$name" | head -n 1) == "The terminal is 70x20, too small: rundomat needs 80x30." ]] ||
      fail "$name: the message reads \"$(screen "$name" | head -n 1)\""
    screen "$name" | grep -q "Runden" && fail "$name: the board stays on a terminal of 70x20:
$(screen "$name")"
    type_text "$name" g
    wait_lines "$dir/f1.rnd" 6
    sleep 0.2
    screen "$name" | grep -q "Runden" && fail "$name: a lap drew the board on a terminal of 70x20"
    tmx resize-window -t "$name" -x 80 -y 30
    wait_for "$name" 5 "gefahrene Runden"
  else
    type_text "$name" g
    wait_lines "$dir/f1.rnd" 6
    sleep 0.2
  fi
  wait_laps "$name" 2
  sleep 0.4
  type_text "$name" g
  wait_for "$name" 5 "Anna       hat gewonnen!!!"
  type_text "$name" $'x\r'
  wait_for "$name" 5 "IRBO"
  type_text "$name" x
  for ((i = 0; i < 100; i++)); do
    [[ -s $root/$name.status ]] && break
    sleep 0.05
  done
  [[ $(cat "$root/$name.status" 2>/dev/null) == 0 ]] || fail "$name: exit status $(cat "$root/$name.status" 2>/dev/null)"
  [[ ! -s $root/$name.stderr ]] || fail "$name: stderr reads: $(cat "$root/$name.stderr")"
  [[ $(lap_rows "$dir/f1.rnd") == 3:1 && $(lap_rows "$dir/f2.rnd") == 0:1 ]] ||
    fail "$name: the logs hold $(lap_rows "$dir/f1.rnd") and $(lap_rows "$dir/f2.rnd") (rows:closed)"
  echo "SDL_AUDIODRIVER=$name: status 0, 3 laps on the board and in f1.rnd, both tables closed$( ((resize)) && echo ", one lap counted while the terminal was 70x20")"
}

session none 1
session dummy 0
echo "PASS ($test_name)"

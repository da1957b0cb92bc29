#!/usr/bin/env bash
# A whole run of the real rundomat under tmux (terminal platform) without an
# audio device: SDL_AUDIODRIVER=none (no driver at all) and dummy (a driver
# that plays nowhere). The countdown's tones are silent and the run goes on
# without a word on stderr. In the first run the terminal shrinks below
# 80x30 during the race: a message stands in place of the board, lap keys
# still count, and the board comes back with them after the resize.
set -euo pipefail
test_name=fault_session
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/lap_logs.sh"
tmux_begin iconv
program="$e2e_programs/rundomat"
e2e_require_program "$program"

# laps_row NAME : row 11 up to column 60; the lamp outlines stand to its right.
laps_row() {
  local row
  row=$(pane_text "$1" | sed -n 11p)
  row=${row:0:60}
  echo "${row%"${row##*[! ]}"}"
}
laps_are() { [[ $(laps_row "$1") == "$2" ]]; }
# wait_laps NAME N : until row 11 shows participant 1's N laps, and only them.
wait_laps() {
  local expected="  gefahrene Runden   :          $2"
  e2e_wait_for 5 laps_are "$1" "$expected" || e2e_fail "$1: row 11 reads \"$(laps_row "$1")\", not \"$expected\""
}

# session DRIVER RESIZE : a race to 3 laps of participant 1, the finish, the
# farewell; with RESIZE=1 the terminal is 70x20 for the second lap.
session() {
  local name=$1 resize=$2 dir=$root/$1
  mkdir "$dir"
  pane_start "$name" "cd '$dir' && SDL_AUDIODRIVER=$1 RUNDOMAT_DISPLAY=terminal '$program' 2>'$root/$name.stderr'; echo \$? >'$root/$name.status'; sleep 600"
  pane_dialogue "$name" 3 Anna Bert
  pane_wait "$name" 5 "im Stoppmodus"
  pane_countdown "$name"
  pane_type "$name" g
  e2e_wait_lines 5 "$dir/f1.rnd" 5
  wait_laps "$name" 1
  sleep 0.4
  if ((resize)); then
    tmx resize-window -t "$name" -x 70 -y 20
    pane_wait "$name" 5 "too small"
    [[ $(pane_text "$name" | head -n 1) == "The terminal is 70x20, too small: rundomat needs 80x30." ]] ||
      e2e_fail "$name: the message reads \"$(pane_text "$name" | head -n 1)\""
    pane_text "$name" | grep -q "Runden" && e2e_fail "$name: the board stays on a terminal of 70x20:
$(pane_text "$name")"
    pane_type "$name" g
    e2e_wait_lines 5 "$dir/f1.rnd" 6
    sleep 0.2
    pane_text "$name" | grep -q "Runden" && e2e_fail "$name: a lap drew the board on a terminal of 70x20"
    tmx resize-window -t "$name" -x 80 -y 30
    pane_wait "$name" 5 "gefahrene Runden"
  else
    pane_type "$name" g
    e2e_wait_lines 5 "$dir/f1.rnd" 6
    sleep 0.2
  fi
  wait_laps "$name" 2
  sleep 0.4
  pane_type "$name" g
  pane_wait "$name" 5 "Anna       hat gewonnen!!!"
  pane_type "$name" $'x\r'
  pane_wait "$name" 5 "IRBO"
  pane_type "$name" x
  pane_wait_file "$name" 5 "$root/$name.status"
  [[ $(cat "$root/$name.status") == 0 ]] || e2e_fail "$name: exit status $(cat "$root/$name.status")"
  [[ ! -s $root/$name.stderr ]] || e2e_fail "$name: stderr reads: $(cat "$root/$name.stderr")"
  [[ $(lap_rows "$dir/f1.rnd" summary) == 3:1 && $(lap_rows "$dir/f2.rnd" summary) == 0:1 ]] ||
    e2e_fail "$name: the logs hold $(lap_rows "$dir/f1.rnd" summary) and $(lap_rows "$dir/f2.rnd" summary) (rows:closed)"
  echo "SDL_AUDIODRIVER=$name: status 0, 3 laps on the board and in f1.rnd, both tables closed$( ((resize)) && echo ", one lap counted while the terminal was 70x20")"
}

session none 1
session dummy 0
echo "PASS ($test_name)"

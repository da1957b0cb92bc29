# shellcheck shell=bash
# Programs in tmux panes, for the end-to-end scripts of the terminal platform.
# A script sets `test_name`, sources this file and calls tmux_begin, which
# makes the scratch folder `root`. Each pane is an 80x30 session of its own
# name on the script's tmux server; every pane_ helper takes that name first.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export LC_ALL=C.UTF-8

tmux_socket="rundomat-$test_name-$$"
tmux_servers=("$tmux_socket")
# Functions run by the cleanup after the servers are gone, before `root` is.
tmux_cleanup_steps=()

# tmx ARGS... : tmux on the script's current server.
tmx() { tmux -L "$tmux_socket" -f /dev/null "$@"; }

# tmux_new_server : ends the current server and waits until every process of
# its panes has ended, so none writes into files that a new run reuses; later
# sessions go to a new server (a new one on a dying server's socket could fail).
tmux_new_server() {
  local sessions
  # Each pane's first process leads a session of the pane's processes.
  sessions=$(tmx list-panes -a -F '#{pane_pid}' 2>/dev/null | paste -sd, || true)
  tmx kill-server 2>/dev/null || true
  if [[ -n $sessions ]]; then
    e2e_wait_for 5 tmux_sessions_ended "$sessions" ||
      e2e_fail "processes of the ended panes run on: $(ps -o pid=,stat=,args= --sid "$sessions")"
  fi
  tmux_socket="rundomat-$test_name-$$-${#tmux_servers[@]}"
  tmux_servers+=("$tmux_socket")
}
# tmux_sessions_ended SIDS : no process of these sessions runs on; a zombie
# writes nothing.
tmux_sessions_ended() { ! ps -o stat= --sid "$1" | grep -qv '^Z'; }

tmux_kill_servers() {
  local socket
  for socket in "${tmux_servers[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
}

tmux_cleanup() {
  tmux_kill_servers
  local step
  for step in "${tmux_cleanup_steps[@]}"; do "$step"; done
  rm -rf "$root"
}

# tmux_begin TOOLS... : tmux and the other tools must be there.
tmux_begin() {
  e2e_require tmux ps "$@"
  root=$(mktemp -d)
  trap tmux_cleanup EXIT
}

# pane_start NAME COMMAND : a new 80x30 session running the command.
pane_start() { tmx new-session -d -x 80 -y 30 -s "$1" "$2"; }
# pane_fresh NAME COMMAND : the same on a new server of its own; the panes
# before end with their server.
pane_fresh() {
  tmux_new_server
  pane_start "$1" "$2"
}
# pane_text NAME : the rows the pane shows.
pane_text() { tmx capture-pane -p -t "$1"; }
pane_shows() { pane_text "$1" | grep -qF -- "$2"; }
# pane_wait NAME SECONDS TEXT : until the pane shows the text.
pane_wait() {
  e2e_wait_for "$2" pane_shows "$1" "$3" || e2e_fail "$1 never showed \"$3\"; it shows:
$(pane_text "$1")"
}
# pane_wait_file NAME SECONDS FILE : until the file is there and not empty.
pane_wait_file() {
  e2e_wait_for "$2" test -s "$3" || e2e_fail "no $(basename "$3") within $2 s; $1 shows:
$(pane_text "$1")"
}
# pane_type NAME TEXT : the text as typed, "\r" for Enter.
pane_type() { tmx send-keys -t "$1" -l "$2"; }
# pane_keys NAME KEY... : tmux key names such as Enter, F1 or C-c.
pane_keys() {
  local name=$1
  shift
  tmx send-keys -t "$name" "$@"
}
# pane_value NAME FORMAT : a tmux format of the pane, e.g. '#{alternate_on}'.
pane_value() { tmx display -p -t "$1" "$2"; }
# pane_modes NAME : `stty -a` of the pane's terminal as it stands.
pane_modes() { stty -a -F "$(pane_value "$1" '#{pane_tty}')"; }
# stty_sane FILE : the modes that `stty -a` wrote are those of a shell.
stty_sane() {
  grep -qE '(^| )icanon( |;|$)' "$1" && grep -qE '(^| )echo( |;|$)' "$1" ||
    e2e_fail "the terminal is left raw: $(cat "$1")"
}

# pane_modes_kept NAME : `stty -a` after the program ($root/NAME.after, written
# by the pane's command) reads as before it ($root/NAME.before).
pane_modes_kept() {
  e2e_wait_for 5 test -s "$root/$1.after" || e2e_fail "$1: no stty -a after the program"
  cmp -s "$root/$1.before" "$root/$1.after" ||
    e2e_fail "$1 left the terminal changed: $(diff "$root/$1.before" "$root/$1.after" | tr '\n' ' ')"
}

# rundomat in a pane.
# pane_dialogue NAME TARGET NAME1 NAME2 : the three replies, typed ahead once
# the first question shows.
pane_dialogue() {
  pane_wait "$1" 10 "Wieviele Runden"
  pane_type "$1" "$2"$'\r'"$3"$'\r'"$4"$'\r'
}
# pane_countdown NAME : "s", then a blank ends each of the four pauses (the
# race ignores it); returns as the race starts.
pane_countdown() {
  pane_type "$1" s
  local call
  for call in "Achtung!!!" "Auf die..." "...Plätze..." "...fertig..."; do
    pane_wait "$1" 15 "$call"
    pane_type "$1" " "
  done
  pane_wait "$1" 5 "...los!!!"
}
# pane_laps NAME KEY... : one key after the other, apart by more than the
# lap-key lockout.
pane_laps() {
  local name=$1 key
  shift
  for key in "$@"; do
    pane_type "$name" "$key"
    sleep 0.5
  done
}

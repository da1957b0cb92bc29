#!/usr/bin/env bash
# The real rundomat under tight process limits (prlimit), in tmux (terminal
# platform): a stack of 256 KiB runs a whole session; too few open files and
# too little address space end the start with one clear line and status 1.
# Every run leaves `stty -a` as it found it.
set -euo pipefail
test_name=fault_limits
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
tmux_begin prlimit cmp
program="$e2e_programs/rundomat"
e2e_require_program "$program"

# limited NAME LIMIT : the program under prlimit's LIMIT in a pane of its own
# and folder $root/NAME; `stty -a` before and after it in NAME.before and
# NAME.after, its stderr and status in NAME.stderr and NAME.status.
limited() {
  local name=$1 limit=$2 dir=$root/$1
  mkdir "$dir"
  pane_start "$name" "cd '$dir' && stty -a >'$root/$name.before' && RUNDOMAT_DISPLAY=terminal prlimit $limit '$program' 2>'$root/$name.stderr'; echo \$? >'$root/$name.status'; stty -a >'$root/$name.after'; sleep 600"
}
# ends_with NAME STATUS LINE : the run ended with STATUS and LINE on stderr.
ends_with() {
  pane_wait_file "$1" 5 "$root/$1.status"
  [[ $(cat "$root/$1.status") == "$2" ]] || e2e_fail "$1: exit status $(cat "$root/$1.status"), expected $2 (stderr: $(cat "$root/$1.stderr"))"
  [[ $(cat "$root/$1.stderr") == "$3" ]] || e2e_fail "$1: stderr reads \"$(cat "$root/$1.stderr")\""
  pane_modes_kept "$1"
}

# A stack of 256 KiB: the dialogue, stop mode, the farewell; status 0.
limited stack --stack=262144
pane_dialogue stack 0 Anna Bert
pane_wait stack 5 "im Stoppmodus"
pane_type stack b
pane_wait stack 5 "IRBO"
pane_type stack x
ends_with stack 0 ""
echo "stack of 256 KiB: a whole session, status 0"

# Five open files: standard input, output and error take three.
limited files --nofile=5
ends_with files 1 "rundomat: the terminal display needs more open files than the limit allows (ulimit -n)"
echo "five open files: status 1, the line names the limit"

# The address space from 7 MB up: each run either ends with the line or
# starts the dialogue (ended with Ctrl+C and a key then); never the C++ runtime's
# own end, and at least one run meets the limit after the program loaded.
short=0
for mb in 7.0 7.5 8.0 8.5 9.0 9.5 10.0 11.0 12.0; do
  name=as${mb/./_} bytes=$(awk -v mb="$mb" 'BEGIN { printf "%d", mb * 1000000 }')
  limited "$name" "--as=$bytes"
  started() { [[ -s $root/$name.status ]] || pane_shows "$name" "Wieviele Runden"; }
  e2e_wait_for 5 started || e2e_fail "$name: neither ended nor started: $(pane_text "$name")"
  if [[ -s $root/$name.status ]]; then
    ends_with "$name" 1 "rundomat: not enough memory"
    short=$((short + 1))
  else
    pane_keys "$name" C-c
    pane_wait "$name" 5 "Beliebige Taste zum Fortsetzen drücken"
    pane_type "$name" x
    ends_with "$name" 130 "*Unterbrochen*"
  fi
  echo "address space $mb MB: $([[ $(cat "$root/$name.status") == 1 ]] && echo "not enough memory, status 1" || echo "started")"
done
((short > 0)) || e2e_fail "no address-space limit from 7 MB up met the program"
echo "PASS ($test_name)"

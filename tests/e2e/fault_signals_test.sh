#!/usr/bin/env bash
# Ends from outside in the middle of a race, on the real rundomat under tmux
# (terminal platform): SIGTERM and SIGHUP end it as an interruption does, with
# status 128 + the signal; SIGKILL ends it at once (the shell sees 137). In
# every case the logs after the end are byte for byte what they were before
# the signal: an earlier run's table, this race's header and every counted lap
# row, whole with CR LF. No summary is written.
set -euo pipefail
test_name=fault_signals
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/lap_logs.sh"
tmux_begin iconv cmp
program="$e2e_programs/rundomat"
e2e_require_program "$program"

# An earlier run's table in f1.rnd.
earlier=$(printf '\xda\xc4Rundomatika\xa9\xc4Alt\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf\r\n\xb3  1        12.340       12.340\xb3\r\n\xc0\xc4\xc4\xd9\r\n'; echo x)
printf '%s' "${earlier%x}" >"$root/earlier"

# signal_race SIGNAL STATUS : three laps of participant 1 and two of
# participant 2, then the signal to the program.
signal_race() {
  local signal=$1 expected=$2 name=$1 dir=$root/$1
  mkdir "$dir"
  cp "$root/earlier" "$dir/f1.rnd"
  pane_start "$name" "cd '$dir' && RUNDOMAT_DISPLAY=terminal sh -c 'echo \$\$ >\"$root/$name.pid\"; exec \"\$0\"' '$program' 2>'$root/$name.stderr'; echo \$? >'$root/$name.status'; sleep 600"
  pane_dialogue "$name" 0 Anna Bert
  pane_wait "$name" 5 "im Stoppmodus"
  pane_countdown "$name"
  pane_laps "$name" g G g G g
  e2e_wait_lines 5 "$dir/f1.rnd" $((3 + 4 + 3))
  e2e_wait_lines 5 "$dir/f2.rnd" $((4 + 2))
  sleep 0.3
  cp "$dir/f1.rnd" "$root/$name.f1"
  cp "$dir/f2.rnd" "$root/$name.f2"
  kill "-$signal" "$(cat "$root/$name.pid")"
  pane_wait_file "$name" 5 "$root/$name.status"
  [[ $(cat "$root/$name.status") == "$expected" ]] ||
    e2e_fail "after SIG$signal: exit status $(cat "$root/$name.status"), expected $expected"
  [[ ! -s $root/$name.stderr ]] || e2e_fail "after SIG$signal, stderr reads: $(cat "$root/$name.stderr")"
  cmp -s "$root/$name.f1" "$dir/f1.rnd" || e2e_fail "SIG$signal changed f1.rnd: $(cmp "$root/$name.f1" "$dir/f1.rnd" 2>&1)"
  cmp -s "$root/$name.f2" "$dir/f2.rnd" || e2e_fail "SIG$signal changed f2.rnd: $(cmp "$root/$name.f2" "$dir/f2.rnd" 2>&1)"
  cmp -s -n "$(stat -c %s "$root/earlier")" "$root/earlier" "$dir/f1.rnd" || e2e_fail "SIG$signal: the earlier table is gone"
  [[ $(lap_rows "$dir/f1.rnd"):$(lap_rows "$dir/f2.rnd") == 3:2 ]] ||
    e2e_fail "SIG$signal: lap rows $(lap_rows "$dir/f1.rnd") and $(lap_rows "$dir/f2.rnd"), expected 3 and 2"
  echo "SIG$signal: status $expected, f1.rnd $(stat -c %s "$dir/f1.rnd") and f2.rnd $(stat -c %s "$dir/f2.rnd") bytes kept, 3 + 2 lap rows"
}

signal_race TERM 143
signal_race HUP 129
signal_race KILL 137
echo "PASS ($test_name)"

#!/usr/bin/env bash
# Ends from outside in the middle of a race, on the real rundomat under tmux
# (terminal platform): SIGTERM and SIGHUP end it as an interruption does, with
# status 128 + the signal; SIGKILL ends it at once (the shell sees 137). In
# every case the logs after the end are byte for byte what they were before
# the signal: an earlier run's table, this race's header and every counted lap
# row, whole with CR LF. No summary is written.
set -euo pipefail
test_name=fault_signals

fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}
for tool in tmux iconv cmp; do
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
# lap_rows FILE : the lap rows of the file's last table, each whole, with
# CR LF and numbered 1, 2, ...; prints their count, or what broke them.
row_start='^│ *([0-9]+) '
whole_row='^│ *([0-9]+)    +[0-9]+\.[0-9]{3}   +[0-9]+\.[0-9]{3}│'$'\r''$'
lap_rows() {
  local line rows=0
  while IFS= read -r line; do
    [[ $line == ┌─Rundomatika⌐─* ]] && rows=0 && continue
    [[ $line =~ $row_start ]] || continue
    if ! [[ $line =~ $whole_row ]] || ((BASH_REMATCH[1] != rows + 1)); then
      echo "broken after row $rows: $line"
      return
    fi
    rows=$((rows + 1))
  done < <(iconv -f CP437 -t UTF-8 "$1"; echo)
  echo "$rows"
}

# An earlier run's table in f1.rnd.
earlier=$(printf '\xda\xc4Rundomatika\xa9\xc4Alt\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf\r\n\xb3  1        12.340       12.340\xb3\r\n\xc0\xc4\xc4\xd9\r\n'; echo x)
printf '%s' "${earlier%x}" >"$root/earlier"

# signal_race SIGNAL STATUS : three laps of participant 1 and two of
# participant 2, then the signal to the program.
signal_race() {
  local signal=$1 expected=$2 name=$1 dir=$root/$1 i
  mkdir "$dir"
  cp "$root/earlier" "$dir/f1.rnd"
  tmx new-session -d -x 80 -y 30 -s "$name" \
    "cd '$dir' && RUNDOMAT_DISPLAY=terminal sh -c 'echo \$\$ >\"$root/$name.pid\"; exec \"\$0\"' '$program' 2>'$root/$name.stderr'; echo \$? >'$root/$name.status'; sleep 600"
  wait_for "$name" 10 "Wieviele Runden"
  type_text "$name" $'0\rAnna\rBert\r'
  wait_for "$name" 5 "im Stoppmodus"
  type_text "$name" s
  local call
  for call in "Achtung!!!" "Auf die..." "...Plätze..." "...fertig..."; do
    wait_for "$name" 15 "$call"
    type_text "$name" " "
  done
  wait_for "$name" 5 "...los!!!"
  for key in g G g G g; do
    type_text "$name" "$key"
    sleep 0.4
  done
  wait_lines "$dir/f1.rnd" $((3 + 4 + 3))
  wait_lines "$dir/f2.rnd" $((4 + 2))
  sleep 0.3
  cp "$dir/f1.rnd" "$root/$name.f1"
  cp "$dir/f2.rnd" "$root/$name.f2"
  kill "-$signal" "$(cat "$root/$name.pid")"
  for ((i = 0; i < 100; i++)); do
    [[ -s $root/$name.status ]] && break
    sleep 0.05
  done
  [[ $(cat "$root/$name.status" 2>/dev/null) == "$expected" ]] ||
    fail "after SIG$signal: exit status $(cat "$root/$name.status" 2>/dev/null), expected $expected"
  [[ ! -s $root/$name.stderr ]] || fail "after SIG$signal, stderr reads: $(cat "$root/$name.stderr")"
  cmp -s "$root/$name.f1" "$dir/f1.rnd" || fail "SIG$signal changed f1.rnd: $(cmp "$root/$name.f1" "$dir/f1.rnd" 2>&1)"
  cmp -s "$root/$name.f2" "$dir/f2.rnd" || fail "SIG$signal changed f2.rnd: $(cmp "$root/$name.f2" "$dir/f2.rnd" 2>&1)"
  cmp -s -n "$(stat -c %s "$root/earlier")" "$root/earlier" "$dir/f1.rnd" || fail "SIG$signal: the earlier table is gone"
  [[ $(lap_rows "$dir/f1.rnd"):$(lap_rows "$dir/f2.rnd") == 3:2 ]] ||
    fail "SIG$signal: lap rows $(lap_rows "$dir/f1.rnd") and $(lap_rows "$dir/f2.rnd"), expected 3 and 2"
  echo "SIG$signal: status $expected, f1.rnd $(stat -c %s "$dir/f1.rnd") and f2.rnd $(stat -c %s "$dir/f2.rnd") bytes kept, 3 + 2 lap rows"
}

signal_race TERM 143
signal_race HUP 129
signal_race KILL 137
echo "PASS ($test_name)"

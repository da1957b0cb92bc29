#!/usr/bin/env bash
# Faults of the lap log files, on the real programs under tmux (terminal
# platform): the disk fills during a race (a small tmpfs), f1.rnd is
# read-only, the folder cannot be written (a read-only mount), and a second
# rundomat runs in the same folder. Each ends with its report line, on the
# screen and on stderr, waits for a key, ends with status 1, and keeps every
# byte of the logs that was written before.
set -euo pipefail
test_name=fault_files

fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}
for tool in tmux iconv mount umount mountpoint cmp dd df; do
  command -v "$tool" >/dev/null || fail "the tool $tool is missing (scripts/setup.sh installs it)"
done
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
programs="$(cd "$RUNDOMAT_BUILD_DIR" && pwd)/programs"
for p in rundomat rundomat2; do
  [[ -x $programs/$p ]] || fail "no program at $programs/$p (build the target $p)"
done
export LC_ALL=C.UTF-8

root=$(mktemp -d)
socket="rundomat-$test_name-$$"
mounts=()
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  local m
  # Lazily: the panes' shells may still stand in the folders.
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
tmx() { tmux -L "$socket" -f /dev/null "$@"; }

# start NAME DIR PROGRAM : the program in an 80x30 session of its own, in DIR.
# Its stderr and exit status go to $root/NAME.stderr and NAME.status, outside
# the folder under test.
start() {
  local name=$1 dir=$2 program=$3
  local cmd="cd '$dir' && RUNDOMAT_DISPLAY=terminal '$programs/$program' 2>'$root/$name.stderr'; echo \$? >'$root/$name.status'; sleep 600"
  tmx new-session -d -x 80 -y 30 -s "$name" "$cmd"
}
screen() { tmx capture-pane -p -t "$1"; }
# wait_for NAME SECONDS TEXT : until the pane shows the text.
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
# wait_lines FILE N : until the file holds at least N lines.
wait_lines() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -f $1 ]] && (($(wc -l <"$1") >= $2)) && return 0
    sleep 0.05
  done
  fail "$1 never reached $2 lines"
}
# dialogue NAME : lap target 0, the names Anna and Bert, until stop mode.
dialogue() {
  wait_for "$1" 10 "Wieviele Runden"
  type_text "$1" $'0\rAnna\rBert\r'
}
# countdown NAME : "s", then a blank ends each of the four pauses.
countdown() {
  type_text "$1" s
  local call
  for call in "Achtung!!!" "Auf die..." "...Plätze..." "...fertig..."; do
    wait_for "$1" 15 "$call"
    type_text "$1" " "
  done
  wait_for "$1" 5 "...los!!!"
}
# ends_reported NAME LINE : the report line on the screen, the prompt for a
# key, still running until the key; then status 1 and the line on stderr.
ends_reported() {
  local name=$1 line=$2 i
  wait_for "$name" 10 "$line"
  wait_for "$name" 5 "Beliebige Taste zum Fortsetzen drücken"
  sleep 0.3
  [[ ! -e $root/$name.status ]] || fail "$name ended without waiting for a key"
  type_text "$name" x
  for ((i = 0; i < 100; i++)); do
    [[ -s $root/$name.status ]] && break
    sleep 0.05
  done
  [[ $(cat "$root/$name.status" 2>/dev/null) == 1 ]] ||
    fail "$name: exit status $(cat "$root/$name.status" 2>/dev/null), expected 1"
  [[ $(cat "$root/$name.stderr") == "$line" ]] || fail "$name: stderr reads \"$(cat "$root/$name.stderr")\""
}
# kept BEFORE AFTER : the file AFTER begins with every byte of BEFORE.
kept() {
  local size
  size=$(stat -c %s "$1")
  cmp -s -n "$size" "$1" "$2" || fail "$(basename "$2") lost bytes written before: $(cmp -n "$size" "$1" "$2" 2>&1)"
  echo "$size"
}
# lap_rows FILE : the lap rows of the file's last table, each whole, with
# CR LF and numbered 1, 2, ...; prints their count, or what broke them. A
# last line without its line end counts as broken too.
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
# bytes_after_last_line FILE
bytes_after_last_line() {
  local LC_ALL=C text
  text=$(cat "$1"; echo x)
  text=${text%x}
  text=${text##*$'\n'}
  echo "${#text}"
}
# mount_tmpfs DIR OPTIONS : a tmpfs of our own (we run as root).
mount_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "$2" rundomat-test "$1" || fail "cannot mount a tmpfs on $1 (the test needs root)"
  mounts+=("$1")
}

# An earlier run's table, which every case must keep.
earlier=$(printf '\xda\xc4Rundomatika\xa9\xc4Alt\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf\r\n\xb3Vom: 03-04-2024 20:15:00      \xb3\r\n\xb3  1        12.340       12.340\xb3\r\n\xc0\xc4\xc4\xd9\r\n'; echo x)
earlier=${earlier%x}

# --- The disk fills during a race. rundomat2, so every key is a lap.
disk=$root/disk
mount_tmpfs "$disk" size=64k
printf '%s' "$earlier" >"$disk/f1.rnd"
cp "$disk/f1.rnd" "$root/f1.earlier"
start full "$disk" rundomat2
dialogue full
wait_for full 5 "im Stoppmodus"
countdown full
type_text full ggg
wait_lines "$disk/f1.rnd" $((4 + 4 + 3))
cp "$disk/f1.rnd" "$root/f1.before"
cp "$disk/f2.rnd" "$root/f2.before"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null && fail "the tmpfs did not fill up"
[[ $(df --output=avail "$disk" | tail -n 1 | tr -d ' ') == 0 ]] || fail "the tmpfs still has room"
# Rows go on into the file's last page until it is full; 200 rows pass it.
type_text full "$(printf 'g%.0s' {1..200})"
ends_reported full "Diskette/Festplatte voll in Modul RUNDOMAT an Adresse 3000:0070"
kept "$root/f1.earlier" "$disk/f1.rnd" >/dev/null
full_kept=$(kept "$root/f1.before" "$disk/f1.rnd")
cmp -s "$root/f2.before" "$disk/f2.rnd" || fail "f2.rnd changed, though only participant 1 drove"
# The row that met the full disk is cut off whole: the file ends with a line end.
(($(bytes_after_last_line "$disk/f1.rnd") == 0)) || fail "f1.rnd ends inside a row"
full_rows=$(lap_rows "$disk/f1.rnd")
[[ $full_rows =~ ^[0-9]+$ ]] && ((full_rows > 3)) || fail "f1.rnd after the full disk: $full_rows"
echo "full disk: f1.rnd $(stat -c %s "$disk/f1.rnd") bytes: the $full_kept bytes of before kept, then $full_rows whole lap rows"

# --- f1.rnd is read-only: the first set-up fails, nothing is written.
readonly_dir=$root/readonly
mkdir "$readonly_dir"
printf '%s' "$earlier" >"$readonly_dir/f1.rnd"
chmod 444 "$readonly_dir/f1.rnd"
start readonly "$readonly_dir" rundomat
dialogue readonly
ends_reported readonly "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050"
cmp -s "$root/f1.earlier" "$readonly_dir/f1.rnd" || fail "the read-only f1.rnd changed"
[[ ! -e $readonly_dir/f2.rnd ]] || fail "f2.rnd was made although f1.rnd could not be opened"

# --- The folder cannot be written: a read-only mount with an earlier f2.rnd.
rofs=$root/rofs
mount_tmpfs "$rofs" size=64k
printf '%s' "$earlier" >"$rofs/f2.rnd"
mount -o remount,ro "$rofs" || fail "cannot make $rofs read-only"
start rofolder "$rofs" rundomat
dialogue rofolder
ends_reported rofolder "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050"
[[ $(ls -A "$rofs") == f2.rnd ]] || fail "the read-only folder holds: $(ls -A "$rofs")"
cmp -s "$root/f1.earlier" "$rofs/f2.rnd" || fail "f2.rnd in the read-only folder changed"

# --- A second rundomat in the same folder, while the first has the logs open.
shared=$root/shared
mkdir "$shared"
printf '%s' "$earlier" >"$shared/f1.rnd"
start first "$shared" rundomat
dialogue first
wait_for first 5 "im Stoppmodus"
cp "$shared/f1.rnd" "$root/shared.f1"
cp "$shared/f2.rnd" "$root/shared.f2"
start second "$shared" rundomat
dialogue second
ends_reported second "Zugriff nicht gestattet in Modul RUNDOMAT an Adresse 3000:0060"
cmp -s "$root/shared.f1" "$shared/f1.rnd" && cmp -s "$root/shared.f2" "$shared/f2.rnd" ||
  fail "the second rundomat changed the logs of the first"
# The first goes on: a race with two laps, then the farewell.
countdown first
type_text first g
sleep 0.5
type_text first g
wait_lines "$shared/f1.rnd" $((4 + 4 + 2))
type_text first s
wait_for first 5 "hat gewonnen!!!"
type_text first $'x\r'
wait_for first 5 "IRBO"
type_text first x
for ((i = 0; i < 100; i++)); do
  [[ -s $root/first.status ]] && break
  sleep 0.05
done
[[ $(cat "$root/first.status" 2>/dev/null) == 0 ]] || fail "the first rundomat ended with $(cat "$root/first.status" 2>/dev/null)"
kept "$root/shared.f1" "$shared/f1.rnd" >/dev/null
[[ $(lap_rows "$shared/f1.rnd") == 2 ]] || fail "the first rundomat's f1.rnd: $(lap_rows "$shared/f1.rnd") lap rows"
tail -c 34 "$shared/f1.rnd" | iconv -f CP437 -t UTF-8 | grep -q "^└─*┘"$'\r'"$" || fail "f1.rnd does not end with the summary"

echo "PASS ($test_name)"

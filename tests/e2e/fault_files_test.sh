#!/usr/bin/env bash
# Faults of the lap log files, on the real programs under tmux (terminal
# platform): the disk fills during a race (a small tmpfs), a write goes over
# the file-size limit, f1.rnd is read-only, f1.rnd is a FIFO, the folder
# cannot be written (a read-only mount), and a second rundomat runs in the
# same folder. Each ends with its report line, on the screen and on stderr,
# waits for a key, ends with status 1, and keeps every byte of the logs that
# was written before. A report whose key wait SIGTERM ends instead still
# leaves its line on stderr.
set -euo pipefail
test_name=fault_files
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/lap_logs.sh"
tmux_begin iconv mount umount mountpoint cmp dd df prlimit mkfifo
for p in rundomat rundomat2; do
  e2e_require_program "$e2e_programs/$p"
done

mounts=()
# Lazily: the panes' shells may still stand in the folders.
unmount_all() {
  local m
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
}
tmux_cleanup_steps+=(unmount_all)

# start NAME DIR PROGRAM [LIMIT] : the program in an 80x30 session of its own,
# in DIR, under prlimit's LIMIT if one is given. Its stderr and exit status go
# to $root/NAME.stderr and NAME.status, outside the folder under test; its
# pid to NAME.pid.
start() {
  local name=$1 dir=$2 program=$3 limit=${4:-}
  pane_start "$name" "cd '$dir' && RUNDOMAT_DISPLAY=terminal ${limit:+prlimit $limit} sh -c 'echo \$\$ >\"$root/$name.pid\"; exec \"\$0\"' '$e2e_programs/$program' 2>'$root/$name.stderr'; echo \$? >'$root/$name.status'; sleep 600"
}
# ends_reported NAME LINE : the report line on the screen, the prompt for a
# key, still running until the key; then status 1 and the line on stderr.
ends_reported() {
  local name=$1 line=$2
  pane_wait "$name" 10 "$line"
  pane_wait "$name" 5 "Beliebige Taste zum Fortsetzen drücken"
  sleep 0.3
  [[ ! -e $root/$name.status ]] || e2e_fail "$name ended without waiting for a key"
  pane_type "$name" x
  pane_wait_file "$name" 5 "$root/$name.status"
  [[ $(cat "$root/$name.status") == 1 ]] ||
    e2e_fail "$name: exit status $(cat "$root/$name.status"), expected 1"
  [[ $(cat "$root/$name.stderr") == "$line" ]] || e2e_fail "$name: stderr reads \"$(cat "$root/$name.stderr")\""
}
# kept BEFORE AFTER : the file AFTER begins with every byte of BEFORE.
kept() {
  local size
  size=$(stat -c %s "$1")
  cmp -s -n "$size" "$1" "$2" || e2e_fail "$(basename "$2") lost bytes written before: $(cmp -n "$size" "$1" "$2" 2>&1)"
  echo "$size"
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
  mount -t tmpfs -o "$2" rundomat-test "$1" || e2e_fail "cannot mount a tmpfs on $1 (the test needs root)"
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
pane_dialogue full 0 Anna Bert
pane_wait full 5 "im Stoppmodus"
pane_countdown full
pane_type full ggg
e2e_wait_lines 5 "$disk/f1.rnd" $((4 + 4 + 3))
cp "$disk/f1.rnd" "$root/f1.before"
cp "$disk/f2.rnd" "$root/f2.before"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null && e2e_fail "the tmpfs did not fill up"
[[ $(df --output=avail "$disk" | tail -n 1 | tr -d ' ') == 0 ]] || e2e_fail "the tmpfs still has room"
# Rows go on into the file's last page until it is full; 200 rows pass it.
pane_type full "$(printf 'g%.0s' {1..200})"
ends_reported full "Diskette/Festplatte voll in Modul RUNDOMAT an Adresse 3000:0070"
kept "$root/f1.earlier" "$disk/f1.rnd" >/dev/null
full_kept=$(kept "$root/f1.before" "$disk/f1.rnd")
cmp -s "$root/f2.before" "$disk/f2.rnd" || e2e_fail "f2.rnd changed, though only participant 1 drove"
# The row that met the full disk is cut off whole: the file ends with a line end.
(($(bytes_after_last_line "$disk/f1.rnd") == 0)) || e2e_fail "f1.rnd ends inside a row"
full_rows=$(lap_rows "$disk/f1.rnd")
[[ $full_rows =~ ^[0-9]+$ ]] && ((full_rows > 3)) || e2e_fail "f1.rnd after the full disk: $full_rows"
echo "full disk: f1.rnd $(stat -c %s "$disk/f1.rnd") bytes: the $full_kept bytes of before kept, then $full_rows whole lap rows"

# --- The file-size limit (1024 bytes) reached during a race: f1.rnd starts
# with 846 bytes (an earlier table's head and 23 rows), the header of 133
# makes 979, the first lap row of 34 makes 1013, and the second does not fit.
limited=$root/limited
mkdir "$limited"
{
  printf '%s' "${earlier%%$'\xb3  1'*}"
  for ((i = 1; i <= 23; i++)); do printf '\xb3 %2d        12.340       12.340\xb3\r\n' "$i"; done
} >"$limited/f1.rnd"
(($(stat -c %s "$limited/f1.rnd") == 846)) || e2e_fail "the earlier f1.rnd has $(stat -c %s "$limited/f1.rnd") bytes, not 846"
cp "$limited/f1.rnd" "$root/limited.earlier"
start limited "$limited" rundomat2 --fsize=1024
pane_dialogue limited 0 Anna Bert
pane_wait limited 5 "im Stoppmodus"
pane_countdown limited
pane_type limited gg
ends_reported limited "Diskette/Festplatte voll in Modul RUNDOMAT an Adresse 3000:0070"
kept "$root/limited.earlier" "$limited/f1.rnd" >/dev/null
(($(bytes_after_last_line "$limited/f1.rnd") == 0)) || e2e_fail "f1.rnd ends inside a row at the file-size limit"
[[ $(stat -c %s "$limited/f1.rnd"):$(lap_rows "$limited/f1.rnd") == 1013:1 ]] ||
  e2e_fail "at the file-size limit f1.rnd has $(stat -c %s "$limited/f1.rnd") bytes and $(lap_rows "$limited/f1.rnd") lap rows, expected 1013 and 1"
echo "file-size limit 1024: the report, status 1, f1.rnd 1013 bytes of whole lines with the first lap"

# --- f1.rnd is read-only: the first set-up fails, nothing is written.
readonly_dir=$root/readonly
mkdir "$readonly_dir"
printf '%s' "$earlier" >"$readonly_dir/f1.rnd"
chmod 444 "$readonly_dir/f1.rnd"
start readonly "$readonly_dir" rundomat
pane_dialogue readonly 0 Anna Bert
ends_reported readonly "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050"
cmp -s "$root/f1.earlier" "$readonly_dir/f1.rnd" || e2e_fail "the read-only f1.rnd changed"
[[ ! -e $readonly_dir/f2.rnd ]] || e2e_fail "f2.rnd was made although f1.rnd could not be opened"

# --- f1.rnd is a FIFO: refused at once, before f2.rnd is made. The report's
# key wait is ended by a signal instead: its status, and the line still on
# stderr, by SIGTERM through the program's end and by SIGSEGV past it.
# fifo_report NAME SIGNAL STATUS
fifo_report() {
  local name=$1 signal=$2 status=$3 dir=$root/$1
  local line="Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050"
  mkdir "$dir"
  mkfifo "$dir/f1.rnd"
  start "$name" "$dir" rundomat
  pane_dialogue "$name" 0 Anna Bert
  pane_wait "$name" 10 "$line"
  pane_wait "$name" 5 "Beliebige Taste zum Fortsetzen drücken"
  [[ $(ls -A "$dir") == f1.rnd ]] || e2e_fail "with f1.rnd a FIFO the folder holds: $(ls -A "$dir")"
  kill "-$signal" "$(cat "$root/$name.pid")"
  pane_wait_file "$name" 5 "$root/$name.status"
  [[ $(cat "$root/$name.status") == "$status" ]] || e2e_fail "SIG$signal in the report's wait: status $(cat "$root/$name.status")"
  [[ $(cat "$root/$name.stderr") == "$line" ]] ||
    e2e_fail "SIG$signal in the report's wait: stderr reads \"$(cat "$root/$name.stderr")\""
  echo "f1.rnd a FIFO: the report, no f2.rnd; SIG$signal in its wait: status $status and the line on stderr"
}
fifo_report fifo TERM 143
fifo_report crash SEGV 139

# --- The folder cannot be written: a read-only mount with an earlier f2.rnd.
rofs=$root/rofs
mount_tmpfs "$rofs" size=64k
printf '%s' "$earlier" >"$rofs/f2.rnd"
mount -o remount,ro "$rofs" || e2e_fail "cannot make $rofs read-only"
start rofolder "$rofs" rundomat
pane_dialogue rofolder 0 Anna Bert
ends_reported rofolder "Pfad-/Datei-Zugriffsfehler in Modul RUNDOMAT an Adresse 3000:0050"
[[ $(ls -A "$rofs") == f2.rnd ]] || e2e_fail "the read-only folder holds: $(ls -A "$rofs")"
cmp -s "$root/f1.earlier" "$rofs/f2.rnd" || e2e_fail "f2.rnd in the read-only folder changed"

# --- A second rundomat in the same folder, while the first has the logs open.
shared=$root/shared
mkdir "$shared"
printf '%s' "$earlier" >"$shared/f1.rnd"
start first "$shared" rundomat
pane_dialogue first 0 Anna Bert
pane_wait first 5 "im Stoppmodus"
cp "$shared/f1.rnd" "$root/shared.f1"
cp "$shared/f2.rnd" "$root/shared.f2"
start second "$shared" rundomat
pane_dialogue second 0 Anna Bert
ends_reported second "Zugriff nicht gestattet in Modul RUNDOMAT an Adresse 3000:0060"
cmp -s "$root/shared.f1" "$shared/f1.rnd" && cmp -s "$root/shared.f2" "$shared/f2.rnd" ||
  e2e_fail "the second rundomat changed the logs of the first"
# The first goes on: a race with two laps, then the farewell.
pane_countdown first
pane_laps first g g
e2e_wait_lines 5 "$shared/f1.rnd" $((4 + 4 + 2))
pane_type first s
pane_wait first 5 "hat gewonnen!!!"
pane_type first $'x\r'
pane_wait first 5 "IRBO"
pane_type first x
pane_wait_file first 5 "$root/first.status"
[[ $(cat "$root/first.status") == 0 ]] || e2e_fail "the first rundomat ended with $(cat "$root/first.status")"
kept "$root/shared.f1" "$shared/f1.rnd" >/dev/null
[[ $(lap_rows "$shared/f1.rnd") == 2 ]] || e2e_fail "the first rundomat's f1.rnd: $(lap_rows "$shared/f1.rnd") lap rows"
tail -c 34 "$shared/f1.rnd" | iconv -f CP437 -t UTF-8 | grep -q "^└─*┘"$'\r'"$" || e2e_fail "f1.rnd does not end with the summary"

echo "PASS ($test_name)"

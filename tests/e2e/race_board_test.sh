#!/usr/bin/env bash
# The real rundomat on the terminal under tmux and in the window under Xvfb:
# the dialogue, the countdown, three laps of participant 1 and two of
# participant 2, stop. The board's rows 6 and 10 to 15 and the key legend must
# show the standings that the lap logs hold, each field in its columns: as
# text in the terminal's pane, as glyph pixels in the window's screenshot.
set -euo pipefail
test_name=race_board
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
: "${RUNDOMAT_SOURCE_DIR:?RUNDOMAT_SOURCE_DIR must name the source directory}"
export RUNDOMAT_E2E_PROGRAM="$RUNDOMAT_BUILD_DIR/programs/rundomat"
source "$RUNDOMAT_SOURCE_DIR/tests/e2e/probe/window_session.sh"
source "$RUNDOMAT_SOURCE_DIR/tests/e2e/lib/tmux_session.sh"
e2e_begin tmux python3 import convert identify
trap 'tmux_kill_servers; e2e_cleanup' EXIT

font=/usr/share/unifont/unifont.hex
[[ -r $font ]] || e2e_fail "no font at $font (the unifont package)"

# board.py rows DIR: the expected rows 6, 10-15 and 27 from the last table
# of each lap log, one "ROW|TEXT" a line. board.py pane PANE DIR: compares the
# pane's rows, columns 1 to 60 (right of them the lamps are drawn).
# board.py window PPM DIR: compares the 640x480 picture's pixels of those rows
# against the glyphs, lit or not, columns 1 to 60.
cat >"$e2e_dir/board.py" <<'EOF'
import re, sys

LABELS = {10: "  Zwischenzeit       :", 11: "  gefahrene Runden   :", 12: "  zu fahrende Runden :",
          13: "  letzte Rundenzeit  :", 14: "  mittlere Rundenzeit:", 15: "  beste Rundenzeit   :"}

def last_table(path):
    text = open(path, "rb").read().decode("cp437")
    table = text.split("┌─Rundomatika⌐─")[-1]
    rows = re.findall(r"\n│(.{3})    (.{10})   (.{10})│", table)
    best = re.search(r"beste Rundenzeit: +(-?[\d.]+)", table).group(1)
    mean = re.search(r"mittlere Rundenzeit: +(-?[\d.]+)", table).group(1)
    laps, last, split = (field.strip() for field in rows[-1])
    return {"laps": int(laps), "last": last, "split": split, "best": best, "mean": mean,
            "name": table.split("─────────┐")[0]}

def place(row, column, text):
    row = row.ljust(column - 1)
    return row[:column - 1] + text + row[column - 1 + len(text):]

def expected(directory, target):
    lanes = [last_table(f"{directory}/f1.rnd"), last_table(f"{directory}/f2.rnd")]
    rows = {6: place(place("", 25, lanes[0]["name"]), 43, lanes[1]["name"]),
            27: f"  s: Stop   g: {lanes[0]['name']}   G: {lanes[1]['name']}"}
    for r, label in LABELS.items():
        line = label
        for lane, column in zip(lanes, (25, 43)):
            value = {10: lane["split"], 11: str(lane["laps"]), 12: str(target - lane["laps"]),
                     13: lane["last"], 14: lane["mean"], 15: lane["best"]}[r]
            line = place(line, column, value.rjust(9))
        rows[r] = line
    return {r: t.rstrip() for r, t in rows.items()}

def glyphs(text):
    wanted = {ord(c) for c in text}
    out = {}
    for line in open("/usr/share/unifont/unifont.hex"):
        code, bits = line.strip().split(":")
        if int(code, 16) in wanted and len(bits) == 32:
            out[chr(int(code, 16))] = [int(bits[i:i + 2], 16) for i in range(0, 32, 2)]
    return out

def check(got, want, what):
    if got != want:
        print(f"{what}:\n  shown    \"{got}\"\n  expected \"{want}\"")
        return False
    return True

mode = sys.argv[1]
if mode == "pane":
    pane = open(sys.argv[2], encoding="utf-8").read().split("\n")
    rows = expected(sys.argv[3], int(sys.argv[4]))
    ok = all([check(pane[r - 1][:60].rstrip(), t[:60], f"row {r}") for r, t in sorted(rows.items())])
elif mode == "window":
    data = open(sys.argv[2], "rb").read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    rows = expected(sys.argv[3], int(sys.argv[4]))
    font = glyphs("".join(rows.values()))
    ok = True
    for r, text in sorted(rows.items()):
        text = text[:60].ljust(60)
        shown = []
        for c in range(60):
            cell = []
            for y in range(16):
                bits = 0
                for x in range(8):
                    i = (((r - 1) * 16 + y) * width + c * 8 + x) * 3
                    bits |= (1 << (7 - x)) if any(pixels[i:i + 3]) else 0
                cell.append(bits)
            match = [ch for ch, g in font.items() if g == cell] + ([" "] if not any(cell) else [])
            shown.append(match[0] if match else "?")
        ok = check("".join(shown).rstrip(), text.rstrip(), f"row {r}") and ok
print("board as the logs say" if ok else "board differs")
sys.exit(0 if ok else 1)
EOF

target=0
check_logs() {
  local dir=$1 f1 f2
  f1=$(LC_ALL=C grep -c $'^\xb3 ' "$dir/f1.rnd" || true)
  f2=$(LC_ALL=C grep -c $'^\xb3 ' "$dir/f2.rnd" || true)
  [[ $f1 == 3 && $f2 == 2 ]] || e2e_fail "$2: the logs hold $f1 and $f2 lap rows, expected 3 and 2"
}

# ---- terminal, under tmux
tdir="$e2e_dir/terminal"
mkdir -p "$tdir"
pane_start race "cd '$tdir' && RUNDOMAT_DISPLAY=terminal '$RUNDOMAT_E2E_PROGRAM' 2>stderr; echo \$? >status; sleep 600"
pane_dialogue race "$target" Anna Bert
pane_wait race 10 "im Stoppmodus"
pane_countdown race
pane_laps race g G g G g
pane_type race s
pane_wait race 5 "hat gewonnen!!!"
pane_text race >"$tdir/pane.txt"
pane_type race n
pane_keys race Enter
pane_wait_file race 15 "$tdir/status"
[[ $(cat "$tdir/status") == 0 ]] || e2e_fail "terminal: exit status $(cat "$tdir/status")"
check_logs "$tdir" terminal
grep -qE '^  Startzeit          :   [0-9]{2}:[0-9]{2}:[0-9]{2}          [0-9]{2}:[0-9]{2}:[0-9]{2}( |$)' "$tdir/pane.txt" ||
  e2e_fail "terminal: row 8 reads \"$(sed -n 8p "$tdir/pane.txt")\""
grep -qE '^  Rennzeit           :  [ 0-9]{5}\.[0-9]{3}         [ 0-9]{5}\.[0-9]{3}( |$)' "$tdir/pane.txt" ||
  e2e_fail "terminal: row 9 reads \"$(sed -n 9p "$tdir/pane.txt")\""
python3 "$e2e_dir/board.py" pane "$tdir/pane.txt" "$tdir" "$target" || e2e_fail "terminal: the board differs"
echo "terminal: board rows as the logs say"

# ---- window, under Xvfb
wdir="$e2e_dir/window"
mkdir -p "$wdir"
cd "$wdir"
e2e_launch env RUNDOMAT_DISPLAY=window "$RUNDOMAT_E2E_PROGRAM"
program=$e2e_pid
window=$(e2e_window "$program")

e2e_dialogue "$window" "$target" Anna Bert
e2e_wait_for 10 e2e_has_lines f1.rnd 4 || e2e_fail "window: the logs were not opened"
e2e_countdown "$window"
e2e_laps "$window" g G g G g
e2e_send_keys "$window" s
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
((WIDTH % 640 == 0 && HEIGHT == WIDTH * 3 / 4)) || e2e_fail "window: size ${WIDTH}x${HEIGHT}, not a whole scale"
import -window "$window" "$wdir/shot.png"
convert "$wdir/shot.png" -sample 640x480! "$wdir/shot.ppm"
e2e_send_keys "$window" n Return
sleep 1
e2e_send_keys "$window" space  # ends the farewell's pause
e2e_wait_exit "$program"
((e2e_status == 0)) || e2e_fail "window: exit status $e2e_status"
check_logs "$wdir" window
if ! python3 "$e2e_dir/board.py" window "$wdir/shot.ppm" "$wdir" "$target"; then
  keep="$RUNDOMAT_BUILD_DIR/e2e-failures/$test_name"
  mkdir -p "$keep"
  cp "$wdir/shot.png" "$wdir/f1.rnd" "$wdir/f2.rnd" "$keep/"
  e2e_fail "window: the board differs; see $keep"
fi
echo "window: board rows as the logs say"
echo "PASS $test_name"

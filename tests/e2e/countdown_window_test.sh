#!/usr/bin/env bash
# The real rundomat's start countdown in the window under Xvfb, with no key
# pressed: `xset q` shows three, two, one and no lights, a second apart; a
# screenshot in the last pause shows the three lamps filled red, yellow and
# green; SDL's disk audio driver gets three 1000-Hz tones and a 2000-Hz tone of
# their exact lengths, one start to the next about a second apart.
set -euo pipefail
test_name=countdown_window
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
: "${RUNDOMAT_SOURCE_DIR:?RUNDOMAT_SOURCE_DIR must name the source directory}"
export RUNDOMAT_E2E_PROGRAM="$RUNDOMAT_BUILD_DIR/programs/rundomat"
source "$RUNDOMAT_SOURCE_DIR/tests/e2e/probe/window_session.sh"
e2e_begin python3 import convert sox

cd "$e2e_dir"
raw="$e2e_dir/countdown.raw"
rate=44100  # the tone player's one format
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" e2e_launch env RUNDOMAT_DISPLAY=window "$RUNDOMAT_E2E_PROGRAM"
program=$e2e_pid
window=$(e2e_window "$program")

e2e_dialogue "$window" 0 Anna Bert
e2e_wait_for 10 e2e_has_lines f1.rnd 4 || e2e_fail "the race was not set up"

# Every change of the lights, with the seconds since "s".
watch_lights() {
  local last="" now
  while kill -0 "$program" 2>/dev/null; do
    now=$(e2e_lights | cut -d' ' -f1-3)
    if [[ $now != "$last" ]]; then
      echo "$(date +%s.%N) $now" >>"$e2e_dir/lights"
      last=$now
    fi
    sleep 0.02
  done
}
watch_lights &
e2e_pids+=($!)
sleep 0.5
start=$(date +%s.%N)
e2e_send_keys "$window" s

# The last pause begins as the lights go to Num Lock alone; it lasts a second.
e2e_wait_for 15 e2e_lights_are "0 1 0" || e2e_fail "the lights never showed one light"
import -window "$window" "$e2e_dir/lamps.png"
e2e_wait_for 5 e2e_lights_are "0 0 0" || e2e_fail "the lights never went off"
sleep 0.5
e2e_send_keys "$window" s
sleep 0.5
e2e_send_keys "$window" n Return
sleep 1
e2e_send_keys "$window" space
e2e_wait_exit "$program"
((e2e_status == 0)) || e2e_fail "the program ended with status $e2e_status"

# The lights: off, then three, two, one, none; the first change after the
# 10-second pause, the others about a second (18 ticks, 0.989 s) apart.
awk -v start="$start" '{ printf "%.2f %s %s %s\n", $1 - start, $2, $3, $4 }' "$e2e_dir/lights" >"$e2e_dir/lights.rel"
echo "lights (seconds after \"s\", caps num scroll):"
sed 's/^/  /' "$e2e_dir/lights.rel"
[[ $(cut -d' ' -f2- "$e2e_dir/lights.rel" | paste -sd,) == "0 0 0,1 1 1,1 1 0,0 1 0,0 0 0" ]] ||
  e2e_fail "the lights did not count down three, two, one, none"
awk 'NR == 2 && ($1 < 9.5 || $1 > 10.6) { bad = 1 }
     NR > 2 { d = $1 - previous; if (d < 0.85 || d > 1.2) bad = 1 }
     { previous = $1 } END { exit bad }' "$e2e_dir/lights.rel" ||
  e2e_fail "the lights changed at the wrong moments"

# The lamps: inside radius 23 each disc is its colour, and so is its ring at 25.
convert "$e2e_dir/lamps.png" -sample 640x480! "$e2e_dir/lamps.ppm"
python3 - "$e2e_dir/lamps.ppm" <<'EOF' || e2e_fail "the screenshot in the last pause does not show three filled lamps"
import re, sys
data = open(sys.argv[1], "rb").read()
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
width, pixels = int(header.group(1)), data[header.end():]
def rgb(x, y):
    i = (y * width + x) * 3
    return tuple(pixels[i:i + 3])
ok = True
for y0, colour, name in ((100, (0xAA, 0, 0), "red"), (160, (0xFF, 0xFF, 0x55), "yellow"), (220, (0, 0xAA, 0), "green")):
    wrong = sum(1 for y in range(y0 - 23, y0 + 24) for x in range(527, 574)
                if (x - 550) ** 2 + (y - y0) ** 2 <= 23 * 23 and rgb(x, y) != colour)
    ring = [rgb(550 + dx, y0 + dy) for dx, dy in ((25, 0), (-25, 0), (0, 25), (0, -25))]
    outside = [rgb(550 + dx, y0 + dy) for dx, dy in ((28, 0), (-28, 0), (20, 20), (-20, -20))]
    print(f"{name} lamp: {wrong} pixels of the disc not {name}, ring {ring}, outside {outside}")
    ok = ok and wrong == 0 and all(p == colour for p in ring) and all(p == (0, 0, 0) for p in outside)
sys.exit(0 if ok else 1)
EOF

# The tones: runs of sound apart by more than 50 ms of silence. Lengths and
# frequencies are counted in samples and exact; the spacing of the starts is 18
# ticks (0.989 s) in real time, but the disk driver takes its samples at its own
# pace (a few per cent off), so it is checked to 10 per cent.
[[ -s $raw ]] || e2e_fail "the disk audio driver wrote nothing"
sox -t raw -r "$rate" -e signed -b 16 -c 1 "$raw" -t dat - | awk -v rate="$rate" '
  /^;/ { next }
  { n++; v = $2
    if (v != 0) {
      if (!sounding || n - last > rate / 20) { if (sounding) report(); sounding = 1; first = n; rises = 0; rise1 = 0 }
      last = n
      if (v > 0 && previous <= 0) { if (!rise1) rise1 = n; riseN = n; rises++ }
    }
    previous = v }
  function report() { printf "%.4f %.4f %.0f\n", first / rate, (last - first + 1) / rate, (rises - 1) * rate / (riseN - rise1) }
  END { if (sounding) report() }' >"$e2e_dir/tones"
echo "tones (start, seconds, Hz):"
sed 's/^/  /' "$e2e_dir/tones"
awk -v tick="$(awk 'BEGIN { printf "%.9f", 65536 / 1193180 }')" '
  { start[NR] = $1; length_[NR] = $2; hz[NR] = $3 }
  END {
    if (NR != 4) exit 1
    for (i = 1; i <= 4; i++) {
      want_hz = i < 4 ? 1000 : 2000
      want_s = (i < 4 ? 231 : 429) * 2048 / 1193180
      if (hz[i] < want_hz * 0.998 || hz[i] > want_hz * 1.002) exit 1
      if (length_[i] < want_s - 0.0005 || length_[i] > want_s + 0.0005) exit 1
      if (i > 1 && (start[i] - start[i - 1] < 18 * tick * 0.9 || start[i] - start[i - 1] > 18 * tick * 1.1)) exit 1
    }
  }' "$e2e_dir/tones" || e2e_fail "the tones are not three of 1000 Hz and one of 2000 Hz, about 18 ticks apart"
echo "PASS $test_name"

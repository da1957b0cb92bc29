#!/usr/bin/env bash
# The window shows the model's picture: the graphics plane and the text
# screen (both the console's own pixels), each scaled by a whole number and
# letterboxed in black, also after the window has been resized, and after a
# change of a few cells that the window redraws alone.
set -euo pipefail
test_name=window_screen
source "$(dirname "${BASH_SOURCE[0]}")/probe/window_session.sh"
e2e_begin import convert compare

# check_screen NAME PROBE_OPTIONS... : shows the probe's picture, then checks
# it at the window's first size and at 1400x1000 (scale 2 with black bars);
# on the graphics screen then a key has the probe change a few cells.
check_screen() {
  local name=$1
  shift
  # Waiting for a key the whole time: the redraw after the resize and the
  # signal at the end must both wake the long wait.
  e2e_launch "$e2e_probe" "$e2e_platform" "$@" --dump "$e2e_dir/$name" --ready "$e2e_dir/$name.ready" --wait-key
  local pid=$e2e_pid
  e2e_wait_for 10 test -s "$e2e_dir/$name.ready" || e2e_fail "$name: the probe did not get ready"
  local window
  window=$(e2e_window "$pid")

  local width height
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  width=$WIDTH height=$HEIGHT
  local picture_width picture_height
  read -r picture_width picture_height < <(identify -format '%w %h\n' "$e2e_dir/$name.ppm")
  # The first size is a whole multiple of the graphics plane.
  ((width % 640 == 0 && height == width * 3 / 4)) || e2e_fail "$name: first window size ${width}x${height}"
  convert "$e2e_dir/$name.ppm" -sample "$((width / 640 * 100))%" -background black -gravity center \
    -extent "${width}x${height}" "$e2e_dir/$name.first.png"
  e2e_compare_window "$window" "$e2e_dir/$name.first.png" 5

  xdotool windowsize "$window" 1400 1000
  convert "$e2e_dir/$name.ppm" -sample 200% -background black -gravity center -extent 1400x1000 \
    "$e2e_dir/$name.resized.png"
  e2e_compare_window "$window" "$e2e_dir/$name.resized.png" 5
  echo "$name: ${picture_width}x${picture_height} equal at ${width}x${height} and 1400x1000"

  if [[ $name == graphics ]]; then
    xdotool key --window "$window" x
    e2e_wait_for 10 test -s "$e2e_dir/$name.update.ready" || e2e_fail "$name: the probe did not change its picture"
    convert "$e2e_dir/$name.update.ppm" -sample 200% -background black -gravity center -extent 1400x1000 \
      "$e2e_dir/$name.updated.png"
    e2e_compare_window "$window" "$e2e_dir/$name.updated.png" 5
    echo "$name: equal after a change of a few cells"
  fi

  kill -TERM "$pid"
  e2e_wait_exit "$pid"
  ((e2e_status == 143)) || e2e_fail "$name: SIGTERM ended the probe with status $e2e_status, expected 143"
}

# A display that cannot be reached gives no window (SDL would fall back to
# drawing into memory) but the message, so the terminal can take over.
unreachable_status=0
DISPLAY=:999 WAYLAND_DISPLAY= "$e2e_probe" "$e2e_platform" --seconds 0 2>"$e2e_dir/unreachable" ||
  unreachable_status=$?
((unreachable_status == 3)) && grep -q "no display for the window" "$e2e_dir/unreachable" ||
  e2e_fail "an unreachable display gave status $unreachable_status: $(cat "$e2e_dir/unreachable")"
echo "unreachable display: refused with a message"

check_screen graphics --update "$e2e_dir/graphics.update"
check_screen text --text
echo "PASS $test_name"

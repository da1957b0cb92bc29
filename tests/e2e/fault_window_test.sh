#!/usr/bin/env bash
# The window closed by the user in the middle of a race, on the real rundomat
# under Xvfb: the close request (WM_DELETE_WINDOW, what a window manager sends
# for the close button) ends the program as an interruption does, with status
# 1, and the logs are byte for byte what they were before: an earlier table,
# this race's header and every counted lap row. No summary is written.
set -euo pipefail
test_name=fault_window
: "${RUNDOMAT_BUILD_DIR:?RUNDOMAT_BUILD_DIR must name the build directory}"
: "${RUNDOMAT_SOURCE_DIR:?RUNDOMAT_SOURCE_DIR must name the source directory}"
export RUNDOMAT_E2E_PROGRAM="$RUNDOMAT_BUILD_DIR/programs/rundomat"
# shellcheck source=tests/e2e/probe/window_session.sh
source "$RUNDOMAT_SOURCE_DIR/tests/e2e/probe/window_session.sh"
e2e_begin cc cmp iconv

# Xvfb runs no window manager, so a small client sends the close request.
cc -x c -o "$e2e_dir/close_window" - -lX11 <<'EOF' || e2e_fail "cannot build the close request (cc, libx11-dev)"
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d || argc != 2) return 1;
  XEvent e = {0};
  e.xclient.type = ClientMessage;
  e.xclient.window = strtoul(argv[1], NULL, 0);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XCloseDisplay(d);
  return 0;
}
EOF

cd "$e2e_dir"
printf '\xda\xc4Rundomatika\xa9\xc4Alt\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf\r\n\xb3  1        12.340       12.340\xb3\r\n' >earlier
cp earlier f1.rnd
e2e_launch env RUNDOMAT_DISPLAY=window "$e2e_probe"
program=$e2e_pid
window=$(e2e_window "$program")

e2e_dialogue "$window" 0 Anna Bert
e2e_wait_lines 10 f2.rnd 4
e2e_countdown "$window"
e2e_laps "$window" g G g
e2e_wait_lines 10 f1.rnd $((2 + 4 + 2))
e2e_wait_lines 10 f2.rnd $((4 + 1))
cp f1.rnd f1.before
cp f2.rnd f2.before

"$e2e_dir/close_window" "$window" || e2e_fail "the close request could not be sent"
# Ended (a zombie until waited for), not waiting on.
ended() { [[ ! -e /proc/$1/stat || $(cut -d' ' -f3 "/proc/$1/stat") == Z ]]; }
e2e_wait_for 10 ended "$program" || e2e_fail "the program runs on after its window was closed"
e2e_wait_exit "$program"
((e2e_status == 1)) || e2e_fail "closing the window gave exit status $e2e_status, expected 1"
[[ ! -s $e2e_dir/stderr.$program ]] || e2e_fail "stderr reads: $(cat "$e2e_dir/stderr.$program")"
cmp -s f1.before f1.rnd && cmp -s f2.before f2.rnd || e2e_fail "closing the window changed the logs"
cmp -s -n "$(stat -c %s earlier)" earlier f1.rnd || e2e_fail "the earlier table is gone"
rows() { iconv -f CP437 -t UTF-8 "$1" | grep -cE '^│ +[0-9]+    +[0-9]+\.[0-9]{3}   +[0-9]+\.[0-9]{3}│'$'\r''$'; }
# f1.rnd holds the earlier table's row too.
[[ $(rows f1.rnd):$(rows f2.rnd) == 3:1 ]] || e2e_fail "lap rows $(rows f1.rnd) and $(rows f2.rnd), expected 3 (one earlier) and 1"
echo "window closed: status 1, f1.rnd $(stat -c %s f1.rnd) and f2.rnd $(stat -c %s f2.rnd) bytes kept, 2 + 1 lap rows"
echo "PASS ($test_name)"

#!/usr/bin/env bash
# The window draws with SDL's own renderer into the window's memory: no GL
# stack is loaded unless the user asks for one in the environment, which
# wins over the program's choice (SDL_RENDER_DRIVER for the renderer,
# SDL_FRAMEBUFFER_ACCELERATION for the window's framebuffer). That the
# picture stays exact is window_screen_test's part.
set -euo pipefail
test_name=window_renderer
source "$(dirname "${BASH_SOURCE[0]}")/probe/window_session.sh"
e2e_begin

# gl_state PID : "GL" when a GL library is mapped into the process, else "no GL".
gl_state() {
  if grep -qE '/lib(GL|GLX|EGL)\.so' "/proc/$1/maps"; then echo "GL"; else echo "no GL"; fi
}

# case | environment | expected state
cases=(
  "default|RUNDOMAT_E2E_NOTHING=1|no GL"
  "renderer asked for|SDL_RENDER_DRIVER=opengl|GL"
  "accelerated framebuffer asked for|SDL_FRAMEBUFFER_ACCELERATION=1|GL"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name environment expected <<<"$entry"
  ready="$e2e_dir/ready.$RANDOM"
  # shellcheck disable=SC2086 # the environment is words on purpose
  e2e_launch env $environment "$e2e_probe" window --ready "$ready" --wait-key
  pid=$e2e_pid
  e2e_wait_for 10 test -s "$ready" || e2e_fail "$name: the probe did not get ready: $(cat "$e2e_dir/stderr.$pid")"
  state=$(gl_state "$pid")
  peak=$(awk '/^VmHWM:/ { printf "%.1f MB", $2 * 1024 / 1e6 }' "/proc/$pid/status")
  kill -TERM "$pid"
  e2e_wait_exit "$pid"
  [[ $state == "$expected" ]] || e2e_fail "$name: $state in the process, expected $expected"
  echo "$name: $state, peak $peak"
done
echo "PASS $test_name"

#!/usr/bin/env bash
# The programs load the window as a module (rundomat-window.so) only when they
# open a window, so a run in the terminal without sound maps neither SDL nor
# X11. The module is found beside the program (the build tree) and in
# ../lib/rundomat (where `cmake --install` puts it, also started through a
# link); a program without its module ends with one clear line when the window
# is forced, and uses the terminal when the window was only possible.
set -euo pipefail
test_name=terminal_memory
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
tmux_begin cmake unshare mount timeout
for p in rundomat rundomat2; do
  e2e_require_program "$e2e_programs/$p"
done
[[ -f $e2e_programs/rundomat-window.so ]] || e2e_fail "no rundomat-window.so beside the programs"

# The installed layout, and a program alone in a folder.
prefix=$root/prefix
cmake --install "$e2e_build" --prefix "$prefix" >"$root/install.log" ||
  e2e_fail "cmake --install failed: $(cat "$root/install.log")"
# Manual pages, desktop entry and icons under share/ are the package test's.
installed=$(cd "$prefix" && find bin lib -type f | sort)
[[ $installed == $'bin/rundomat\nbin/rundomat-auswertung\nbin/rundomat2\nlib/rundomat/rundomat-window.so' ]] ||
  e2e_fail "the install holds: $installed"
mkdir "$root/links" "$root/alone"
ln -s "$prefix/bin/rundomat2" "$root/links/rundomat2"
cp "$e2e_programs/rundomat" "$root/alone/rundomat"

no_module="the window needs rundomat-window.so beside the program or in ../lib/rundomat"
no_terminal="the terminal display needs standard input and output on a terminal"
# Only a loaded module can tell that the display is out of reach.
no_display="no display for the window (DISPLAY and WAYLAND_DISPLAY reach none)"

# program | environment (besides DISPLAY and WAYLAND_DISPLAY unset) | message after "name: "
cases=(
  "$e2e_programs/rundomat|DISPLAY=:987 RUNDOMAT_DISPLAY=window|$no_display"
  "$prefix/bin/rundomat|DISPLAY=:987 RUNDOMAT_DISPLAY=window|$no_display"
  "$root/links/rundomat2|DISPLAY=:987 RUNDOMAT_DISPLAY=window|$no_display"
  "$root/alone/rundomat|DISPLAY=:987 RUNDOMAT_DISPLAY=window|$no_module"
  "$root/alone/rundomat|DISPLAY=:987|$no_module; $no_terminal"
)
for case in "${cases[@]}"; do
  IFS='|' read -r program environment message <<<"$case"
  e2e_start_fails "$root" "$program" "$environment" "$message"
done

# A machine without sound: no server or driver named, no server socket, and
# its sound devices (if any) hidden under an empty /dev/snd in a private mount
# namespace. Each step execs, so the pane shell's child is the program.
mkdir "$root/runtime"
quiet="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_AUDIODRIVER -u PULSE_SERVER -u AUDIODEV XDG_RUNTIME_DIR='$root/runtime'"
if [[ -d /dev/snd ]]; then
  quiet="unshare --mount --propagation private -- sh -c 'mount -t tmpfs none /dev/snd && exec \"\$@\"' - $quiet"
fi

# program | environment | case
runs=(
  "$e2e_programs/rundomat2|RUNDOMAT_DISPLAY=terminal|forced terminal"
  "$prefix/bin/rundomat||no display"
  "$root/alone/rundomat|DISPLAY=:987|a display but no module"
)
for run in "${runs[@]}"; do
  IFS='|' read -r program environment name <<<"$run"
  pane_fresh run "cd '$root' && $quiet $environment '$program' 2>'$root/stderr'; echo \$? >'$root/status'; sleep 600"
  pane_wait run 10 "Wieviele Runden"
  pid=$(ps -o pid= --ppid "$(pane_value run '#{pane_pid}')" | tr -d ' ')
  [[ $(readlink "/proc/$pid/exe") == "$(readlink -f "$program")" ]] ||
    e2e_fail "$name: the pane runs $(readlink "/proc/$pid/exe"), not the program"
  # The tone player has had its look for a device by the first question.
  mapped=$(grep -oE '[^/]*(SDL|X11|xcb|rundomat-window)[^/ ]*$' "/proc/$pid/maps" | sort -u | paste -sd' ' || true)
  [[ -z $mapped ]] || e2e_fail "$name: the terminal run maps $mapped"
  [[ ! -s $root/stderr ]] || e2e_fail "$name: stderr has: $(cat "$root/stderr")"
  echo "$name: no SDL, X11 or window module mapped"
done
echo "PASS ($test_name)"

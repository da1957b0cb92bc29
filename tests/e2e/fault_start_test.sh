#!/usr/bin/env bash
# Faults before the first race, on the real programs: the font file missing
# or no regular file (a device that gives bytes for ever, a FIFO that would
# wait, a folder) or far too large, a forced window without a display, a display that cannot be reached, and no
# terminal (standard input not a terminal). Each ends at once with its one
# clear line on stderr and status 1, and leaves the folder empty: no log is
# made.
set -euo pipefail
test_name=fault_start
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_require timeout mkfifo truncate
for p in rundomat rundomat2; do
  e2e_require_program "$e2e_programs/$p"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir=$work/folder
mkdir "$dir"
mkfifo "$work/fifo"
truncate -s 41M "$work/huge.hex"

no_terminal="the terminal display needs standard input and output on a terminal"
no_display="no display for the window (DISPLAY and WAYLAND_DISPLAY reach none)"
font="font file /nonexistent cannot be read (Debian's package unifont installs it)"

# program | environment (besides DISPLAY and WAYLAND_DISPLAY unset) | message after "program: "
cases=(
  "rundomat|RUNDOMAT_FONT=/nonexistent RUNDOMAT_DISPLAY=terminal|$font"
  "rundomat|RUNDOMAT_FONT=/nonexistent DISPLAY=:987|$font"
  "rundomat|RUNDOMAT_FONT=/dev/zero RUNDOMAT_DISPLAY=terminal|font file /dev/zero is not a regular file"
  "rundomat|RUNDOMAT_FONT=$work/fifo RUNDOMAT_DISPLAY=terminal|font file $work/fifo is not a regular file"
  "rundomat2|RUNDOMAT_FONT=$work RUNDOMAT_DISPLAY=terminal|font file $work is not a regular file"
  "rundomat|RUNDOMAT_FONT=$work/huge.hex RUNDOMAT_DISPLAY=terminal|font file $work/huge.hex is larger than 40 MiB"
  "rundomat|RUNDOMAT_DISPLAY=window|$no_display"
  "rundomat2|RUNDOMAT_DISPLAY=window|$no_display"
  "rundomat|DISPLAY=:987 RUNDOMAT_DISPLAY=window|$no_display"
  "rundomat|DISPLAY=:987|$no_display; $no_terminal"
  "rundomat||$no_terminal"
  "rundomat|RUNDOMAT_DISPLAY=terminal|$no_terminal"
  "rundomat2|RUNDOMAT_DISPLAY=terminal|$no_terminal"
)
for case in "${cases[@]}"; do
  IFS='|' read -r program environment message <<<"$case"
  e2e_start_fails "$dir" "$e2e_programs/$program" "$environment" "$message"
  [[ -z $(ls -A "$dir") ]] || e2e_fail "$program with ${environment:-nothing set} left files: $(ls -A "$dir")"
done
echo "PASS ($test_name)"

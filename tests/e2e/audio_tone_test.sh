#!/usr/bin/env bash
# Tone(1000, 7) through SDL's disk audio driver: 231 periods of the 1193180/2048
# Hz timer, 0.3965 s, at 1000 Hz, measured from the samples.
set -euo pipefail
test_name=audio_tone
source "$(dirname "${BASH_SOURCE[0]}")/probe/window_session.sh"
e2e_begin sox

frequency="${RUNDOMAT_E2E_TONE_FREQUENCY:-1000}"
duration="${RUNDOMAT_E2E_TONE_DURATION:-7}"
# The tone player asks SDL for this format and allows no other.
rate=44100
raw="$e2e_dir/tone.raw"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" \
  e2e_launch "$e2e_probe" "$e2e_platform" --tone "$frequency,$duration" --seconds 1.5
e2e_wait_exit "$e2e_pid"
((e2e_status == 0)) || e2e_fail "the probe ended with status $e2e_status: $(cat "$e2e_dir/stderr.$e2e_pid")"
[[ -s $raw ]] || e2e_fail "the disk audio driver wrote nothing"

read -r seconds measured < <(e2e_measure_tone "$raw" "$rate")
expected_seconds=$(awk -v d="$duration" 'BEGIN { n = int(int(22 * d + 0.5) * 1.5); printf "%.4f", n * 2048 / 1193180 }')
echo "tone: $seconds s at $measured Hz (expected $expected_seconds s at $frequency Hz)"
awk -v s="$seconds" -v e="$expected_seconds" 'BEGIN { d = s - e; exit !(d < 0.0005 && d > -0.0005) }' ||
  e2e_fail "the tone lasted $seconds s, expected $expected_seconds s"
awk -v m="$measured" -v f="$frequency" 'BEGIN { d = m - f; exit !(d < f * 0.002 && d > -f * 0.002) }' ||
  e2e_fail "the tone measured $measured Hz, expected $frequency Hz"
echo "PASS $test_name"

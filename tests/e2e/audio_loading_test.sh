#!/usr/bin/env bash
# The tone player loads SDL only for a device and lets it go again, in a
# program that does not link SDL (as the terminal needs it): with SDL's disk
# driver the tone is played exactly and SDL is in memory only while the player
# lives; without a driver, without a device (ALSA's watcher thread runs then
# and must end first) or with a library that lacks SDL's functions under SDL's
# name, the player is silent, SDL is gone by the end of the tone and nothing
# is said on stderr.
test_name=audio_loading
source "$(dirname "${BASH_SOURCE[0]}")/probe/window_session.sh"
e2e_require sox
probe="$RUNDOMAT_BUILD_DIR/tests/e2e/probe/rundomat_tone_probe"
[[ -x $probe ]] || e2e_fail "no program at $probe (build the target rundomat_tone_probe)"
e2e_dir=$(mktemp -d)
trap 'rm -rf "$e2e_dir"' EXIT

frequency=1000
seconds=0.3
rate=44100
raw="$e2e_dir/tone.raw"
# A real library that is not SDL, found first under SDL's file name.
mkdir "$e2e_dir/not-sdl"
cp -L "$(ldconfig -p | awk '/libz\.so\.1 .*x86-64/ { print $NF; exit }')" "$e2e_dir/not-sdl/libSDL2-2.0.so.0" ||
  e2e_fail "no libz.so.1 to stand in for SDL"

sounding="before: no SDL
player: available
while: SDL loaded
after: no SDL"
silent="before: no SDL
player: silent
while: no SDL
after: no SDL"

# case | environment | expected output
cases=(
  "disk device|SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw|$sounding"
  "no driver|SDL_AUDIODRIVER=none|$silent"
  "no device|SDL_AUDIODRIVER=alsa AUDIODEV=rundomat-nowhere|$silent"
  "not SDL|SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw LD_LIBRARY_PATH=$e2e_dir/not-sdl|$silent"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' name environment expected <<<"$entry" || true
  expected=${expected%$'\n'}
  rm -f "$raw"
  status=0
  # shellcheck disable=SC2086 # the environment is words on purpose
  output=$(env $environment "$probe" "$frequency" "$seconds" 2>"$e2e_dir/stderr") || status=$?
  ((status == 0)) || e2e_fail "$name: status $status: $(cat "$e2e_dir/stderr")"
  [[ $output == "$expected" ]] || e2e_fail "$name: the probe said
$output
expected
$expected"
  [[ ! -s $e2e_dir/stderr ]] || e2e_fail "$name: stderr has: $(cat "$e2e_dir/stderr")"
  if [[ $expected == "$silent" ]]; then
    [[ ! -e $raw ]] || e2e_fail "$name: a silent player opened the disk device"
  else
    [[ -s $raw ]] || e2e_fail "$name: the disk audio driver wrote nothing"
    read -r measured_seconds measured < <(e2e_measure_tone "$raw" "$rate")
    awk -v s="$measured_seconds" -v e="$seconds" 'BEGIN { d = s - e; exit !(d < 0.0005 && d > -0.0005) }' ||
      e2e_fail "$name: the tone lasted $measured_seconds s, expected $seconds s"
    awk -v m="$measured" -v f="$frequency" 'BEGIN { d = m - f; exit !(d < f * 0.002 && d > -f * 0.002) }' ||
      e2e_fail "$name: the tone measured $measured Hz, expected $frequency Hz"
    echo "$name: $measured_seconds s at $measured Hz"
  fi
  echo "$name: ok"
done
echo "PASS $test_name"

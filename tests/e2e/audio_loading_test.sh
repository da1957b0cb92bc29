#!/usr/bin/env bash
# The tone player loads SDL only where a tone could be heard, and lets it go
# again, in a program that does not link SDL (as the terminal needs it). It
# looks for a playback device node (/dev/snd/pcmC*D*p), a sound server's
# socket in $XDG_RUNTIME_DIR (pulse/native, pipewire-0), or PULSE_SERVER or
# SDL_AUDIODRIVER in the environment; with none of these SDL is never
# loaded. With SDL's disk driver the tone is played exactly and SDL is in
# memory only while the player lives; where SDL finds no device (no driver,
# ALSA's watcher thread running, a library that is not SDL under SDL's name,
# a node or socket nobody answers on) the player is silent, SDL is gone by the
# end of the tone and nothing is said on stderr.
#
# Each case runs in a private mount namespace with a /dev of its own, so the
# sound hardware is the case's and not this machine's.
test_name=audio_loading
source "$(dirname "${BASH_SOURCE[0]}")/probe/window_session.sh"
e2e_require sox unshare mount /usr/bin/python3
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

# with_sound_nodes "NODES" COMMAND... : runs the command with a /dev that has
# this machine's null, zero, random and urandom and a snd/ folder holding
# only the named (empty) files.
with_sound_nodes() {
  local nodes=$1
  shift
  mkdir -p "$e2e_dir/real-dev"
  bash "$(dirname "${BASH_SOURCE[0]}")/lib/with_sound_nodes.sh" "$e2e_dir/real-dev" "$nodes" "$@"
}

# make_socket PATH : a socket nobody listens on, as a server leaves it.
make_socket() {
  mkdir -p "$(dirname "$1")"
  /usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$1"
}

sounding="before: no SDL
player: available
while: SDL loaded
after: no SDL"
silent="before: no SDL
player: silent
while: no SDL
after: no SDL"

# case | device nodes | sockets in XDG_RUNTIME_DIR | environment | loads SDL | expected output
cases=(
  "disk device|||SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw|yes|$sounding"
  "no driver|||SDL_AUDIODRIVER=none|yes|$silent"
  "no device|||SDL_AUDIODRIVER=alsa AUDIODEV=rundomat-nowhere|yes|$silent"
  "not SDL|||SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw LD_LIBRARY_PATH=$e2e_dir/not-sdl|yes|$silent"
  "no sound anywhere||||no|$silent"
  "capture device only|pcmC0D0c controlC0|||no|$silent"
  "playback device node|pcmC1D3p controlC1|||yes|$silent"
  "PulseAudio socket||pulse/native||yes|$silent"
  "PipeWire socket||pipewire-0||yes|$silent"
  "PULSE_SERVER set|||PULSE_SERVER=unix:$e2e_dir/nowhere|yes|$silent"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' name nodes sockets environment loads expected <<<"$entry" || true
  expected=${expected%$'\n'}
  rm -rf "$raw" "$e2e_dir/runtime" "$e2e_dir/ld"
  mkdir -p "$e2e_dir/runtime" "$e2e_dir/ld"
  for socket in $sockets; do make_socket "$e2e_dir/runtime/$socket"; done
  status=0
  # Every library the dynamic loader opens is written down, so a player that
  # loads SDL and lets it go again shows as such.
  # shellcheck disable=SC2086 # the environment is words on purpose
  output=$(with_sound_nodes "$nodes" env -u SDL_AUDIODRIVER -u PULSE_SERVER -u AUDIODEV \
    XDG_RUNTIME_DIR="$e2e_dir/runtime" LD_DEBUG=files LD_DEBUG_OUTPUT="$e2e_dir/ld/probe" \
    $environment "$probe" "$frequency" "$seconds" 2>"$e2e_dir/stderr") || status=$?
  ((status == 0)) || e2e_fail "$name: status $status: $(cat "$e2e_dir/stderr")"
  [[ $output == "$expected" ]] || e2e_fail "$name: the probe said
$output
expected
$expected"
  [[ ! -s $e2e_dir/stderr ]] || e2e_fail "$name: stderr has: $(cat "$e2e_dir/stderr")"
  compgen -G "$e2e_dir/ld/probe.*" >/dev/null || e2e_fail "$name: the dynamic loader wrote no record"
  loaded=no
  grep -q 'file=libSDL2-2\.0\.so\.0 ' "$e2e_dir"/ld/probe.* && loaded=yes
  [[ $loaded == "$loads" ]] || e2e_fail "$name: SDL loaded: $loaded, expected $loads"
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
  echo "$name: ok (SDL loaded: $loaded)"
done
echo "PASS $test_name"

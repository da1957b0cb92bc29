"""The tone player loads SDL only where a tone could be heard, and lets it go
again, in a program that does not link SDL (as the terminal needs it). It
looks for a playback device node (/dev/snd/pcmC*D*p), a sound server's socket
in $XDG_RUNTIME_DIR (pulse/native, pipewire-0), or PULSE_SERVER or
SDL_AUDIODRIVER in the environment; with none of these SDL is never loaded.
With SDL's disk driver the tone is played exactly and SDL is in memory only
while the player lives; where SDL finds no device (no driver, ALSA's watcher
thread running, a library that is not SDL under SDL's name, a node or socket
nobody answers on) the player is silent, SDL is gone by the end of the tone
and nothing is said on stderr.

Each case runs with a /dev of its own (in a user and mount namespace), so
the sound hardware is the case's and not this machine's."""
import os
import shutil
import socket
import subprocess
import zlib  # noqa: F401  (maps libz into this process, where libz_path finds it)

import pytest

from harness.namespaces import own_dev, with_mounts
from harness.programs import build_dir
from harness.tone import measure_tone

FREQUENCY, SECONDS = 1000, 0.3
RATE = 44100  # the tone player asks SDL for this format and allows no other
SOUNDING = "before: no SDL\nplayer: available\nwhile: SDL loaded\nafter: no SDL\n"
SILENT = "before: no SDL\nplayer: silent\nwhile: no SDL\nafter: no SDL\n"


def libz_path():
    """This machine's libz, from the map of this process, which has it."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            if "/libz.so.1" in line:
                return line.split()[-1]
    raise AssertionError("no libz.so.1 mapped to stand in for SDL")


# case | device nodes | sockets in XDG_RUNTIME_DIR | environment | loads SDL | output
CASES = [
    ("disk device", [], [], {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "{raw}"}, True, SOUNDING),
    ("no driver", [], [], {"SDL_AUDIODRIVER": "none"}, True, SILENT),
    ("no device", [], [], {"SDL_AUDIODRIVER": "alsa", "AUDIODEV": "rundomat-nowhere"}, True, SILENT),
    ("not SDL", [], [], {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "{raw}", "LD_LIBRARY_PATH": "{not_sdl}"},
     True, SILENT),
    ("no sound anywhere", [], [], {}, False, SILENT),
    ("capture device only", ["pcmC0D0c", "controlC0"], [], {}, False, SILENT),
    ("playback device node", ["pcmC1D3p", "controlC1"], [], {}, True, SILENT),
    ("PulseAudio socket", [], ["pulse/native"], {}, True, SILENT),
    ("PipeWire socket", [], ["pipewire-0"], {}, True, SILENT),
    ("PULSE_SERVER set", [], [], {"PULSE_SERVER": "unix:{root}/nowhere"}, True, SILENT),
]


@pytest.mark.parametrize("case, nodes, sockets, extra, loads, expected", CASES, ids=[c[0] for c in CASES])
def test_sdl_is_loaded_only_where_a_tone_could_be_heard(tmp_path, case, nodes, sockets, extra, loads, expected):
    probe = build_dir() / "tests" / "e2e" / "probe" / "rundomat_tone_probe"
    assert os.access(probe, os.X_OK), f"no program at {probe} (build the target rundomat_tone_probe)"
    raw = tmp_path / "tone.raw"
    # A real library that is not SDL, found first under SDL's file name.
    (tmp_path / "not-sdl").mkdir()
    shutil.copy(libz_path(), tmp_path / "not-sdl" / "libSDL2-2.0.so.0")
    runtime = tmp_path / "runtime"
    runtime.mkdir()
    for name in sockets:
        # A socket nobody listens on, as a server leaves it.
        (runtime / name).parent.mkdir(parents=True, exist_ok=True)
        socket.socket(socket.AF_UNIX).bind(str(runtime / name))
    (tmp_path / "ld").mkdir()
    (tmp_path / "dev").mkdir()
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_AUDIODRIVER", "PULSE_SERVER", "AUDIODEV")}
    # Every library the dynamic loader opens is written down, so a player that
    # loads SDL and lets it go again shows as such.
    env.update({"XDG_RUNTIME_DIR": str(runtime), "LD_DEBUG": "files", "LD_DEBUG_OUTPUT": str(tmp_path / "ld" / "probe")})
    env.update({k: v.format(raw=raw, not_sdl=tmp_path / "not-sdl", root=tmp_path) for k, v in extra.items()})
    done = subprocess.run(with_mounts(own_dev(tmp_path / "dev", nodes), [probe, FREQUENCY, SECONDS]), env=env,
                          capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, f"{case}: status {done.returncode}: {done.stderr}"
    assert done.stdout == expected
    assert not done.stderr
    records = list((tmp_path / "ld").glob("probe.*"))
    assert records, "the dynamic loader wrote no record"
    loaded = any("file=libSDL2-2.0.so.0 " in record.read_text(errors="replace") for record in records)
    assert loaded == loads, f"SDL loaded: {loaded}"
    if expected == SILENT:
        assert not raw.exists(), "a silent player opened the disk device"
    else:
        seconds, measured = measure_tone(raw.read_bytes(), RATE)
        assert abs(seconds - SECONDS) < 0.0005, f"the tone lasted {seconds} s"
        assert abs(measured - FREQUENCY) < FREQUENCY * 0.002, f"the tone measured {measured} Hz"

"""Tone(1000, 7) through SDL's disk audio driver, on the window platform
under Xvfb and on the terminal platform in a pty: 231 periods of the
1193180/2048 Hz timer, 0.3965 s, at 1000 Hz, measured from the samples."""
import subprocess

from harness.programs import probe
from harness.terminal import terminal_environment
from harness.tone import measure_tone

FREQUENCY, DURATION = 1000, 7
RATE = 44100  # the tone player asks SDL for this format and allows no other
# Duration 7 is int(22 * 7 + 0.5) * 1.5 = 231 ticks of the PC's timer.
EXPECTED_SECONDS = 231 * 2048 / 1193180


def check_tone(raw):
    assert raw.stat().st_size, "the disk audio driver wrote nothing"
    seconds, measured = measure_tone(raw.read_bytes(), RATE)
    assert abs(seconds - EXPECTED_SECONDS) < 0.0005, f"the tone lasted {seconds} s, expected {EXPECTED_SECONDS:.4f} s"
    assert abs(measured - FREQUENCY) < FREQUENCY * 0.002, f"the tone measured {measured} Hz"


def test_the_tone_in_the_window_lasts_its_ticks_at_its_pitch(window_session, tmp_path):
    raw = tmp_path / "tone.raw"
    env = window_session.env({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(raw)})
    done = subprocess.run([probe(), "window", "--tone", f"{FREQUENCY},{DURATION}", "--seconds", "1.5"], env=env,
                          capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    check_tone(raw)


def test_the_tone_on_the_terminal_lasts_its_ticks_at_its_pitch(terminal, tmp_path):
    raw = tmp_path / "tone.raw"
    env = terminal_environment({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(raw)})
    term = terminal([probe(), "terminal", "--tone", f"{FREQUENCY},{DURATION}", "--seconds", "1.5"], tmp_path, env=env)
    assert term.wait_exit() == 0
    check_tone(raw)

"""The window shows the model's picture: the graphics plane and the text
screen (both the console's own pixels, dumped by the probe), each scaled by a
whole number and letterboxed in black, also after the window has been
resized, and after a change of a few cells that the window redraws alone."""

import signal
import subprocess

import pytest

from harness.programs import probe
from harness.window import require, wait_until

RESIZED = (1400, 1000)  # scale 2 with black bars


def letterboxed(picture, scale_percent, size, out):
    subprocess.run(["convert", str(picture), "-sample", f"{scale_percent}%", "-background", "black",
                    "-gravity", "center", "-extent", f"{size[0]}x{size[1]}", str(out)], check=True)
    return out


def ready(path):
    return path.exists() and path.stat().st_size > 0


def test_unreachable_display_is_refused_with_a_message(window_session):
    done = subprocess.run([str(probe()), "window", "--seconds", "0"], capture_output=True, text=True, timeout=30,
                          env=window_session.env({"DISPLAY": ":999"}))
    # No window (SDL would fall back to drawing into memory) but the message,
    # so the terminal can take over.
    assert done.returncode == 3 and "no display for the window" in done.stderr, (done.returncode, done.stderr)


@pytest.mark.parametrize("screen", ["graphics", "text"])
def test_window_equals_the_model_at_first_size_resized_and_after_a_change(window_session, screen):
    require("Xvfb", "xdotool", "import", "convert", "compare")
    folder = window_session.folder
    dump = folder / screen
    options = ["--update", folder / "update"] if screen == "graphics" else ["--text"]
    # Waiting for a key the whole time: the redraw after the resize and the
    # signal at the end must both wake the long wait.
    program = window_session.launch_probe(*options, "--dump", dump, "--wait-key")
    picture = folder / f"{screen}.ppm"

    _, _, width, height = program.geometry()
    assert width % 640 == 0 and height == width * 3 // 4, f"first window size {width}x{height}"
    window_session.compare_window(
        program, letterboxed(picture, width // 640 * 100, (width, height), folder / "first.png"), f"{screen}-first")

    program.xdotool("windowsize", program.window(), *RESIZED)
    window_session.compare_window(program, letterboxed(picture, 200, RESIZED, folder / "resized.png"),
                                  f"{screen}-resized")

    if screen == "graphics":
        program.xdotool("key", "--window", program.window(), "x")
        wait_until(lambda: ready(folder / "update.ready"), "the probe's changed picture")
        window_session.compare_window(program, letterboxed(folder / "update.ppm", 200, RESIZED, folder / "updated.png"),
                                      f"{screen}-updated")

    program.signal(signal.SIGTERM)
    assert program.wait_exit() == 143, "SIGTERM's status"

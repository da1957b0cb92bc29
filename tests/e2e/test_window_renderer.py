"""The window draws with SDL's own renderer into the window's memory: no GL
stack is loaded unless the user asks for one in the environment, which wins
over the program's choice (SDL_RENDER_DRIVER for the renderer,
SDL_FRAMEBUFFER_ACCELERATION for the window's framebuffer). That the picture
stays exact is test_window_screen's part."""

import re
import signal
from pathlib import Path

import pytest

from harness.window import require


def gl_mapped(pid):
    return re.search(r"/lib(GL|GLX|EGL)\.so", Path(f"/proc/{pid}/maps").read_text()) is not None


@pytest.mark.parametrize("environment, gl", [
    ({}, False),
    ({"SDL_RENDER_DRIVER": "opengl"}, True),
    ({"SDL_FRAMEBUFFER_ACCELERATION": "1"}, True),
], ids=["default_loads_no_gl", "renderer_asked_for_loads_gl", "accelerated_framebuffer_asked_for_loads_gl"])
def test_gl_is_loaded_only_when_the_environment_asks(window_session, environment, gl):
    require("Xvfb")
    program = window_session.launch_probe("--wait-key", env=environment)
    mapped = gl_mapped(program.pid)
    peak = re.search(r"VmHWM:\s+(\d+)", Path(f"/proc/{program.pid}/status").read_text()).group(1)
    print(f"{'GL' if mapped else 'no GL'}, peak {int(peak) * 1024 / 1e6:.1f} MB")
    program.signal(signal.SIGTERM)
    program.wait_exit()
    assert mapped == gl, f"GL mapped: {mapped}, expected {gl}\n{program.stderr}"

"""Programs in a window under the test's own Xvfb: the probe or the real
rundomat started in a window, keys sent with xdotool, the lock lights read
with `xset q`, screenshots compared with the model's own pixels. Every wait
is for a state (the window mapped, a file, the lights, a screenshot, the
process's end) up to a deadline."""

import ctypes
import os
import re
import select
import shutil
import subprocess
import time
from pathlib import Path

from harness.programs import SentKeys, probe, start_environment, wait_until
from harness.terminal import shell_status
from harness.xvfb import Xvfb


def require(*tools):
    """A missing tool fails the test: nothing skips."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise AssertionError(f"missing tools {missing} (scripts/setup.sh installs them)")


def line_count(path):
    path = Path(path)
    return path.read_bytes().count(b"\n") if path.exists() else 0


def wait_lines(path, count, timeout=10.0):
    wait_until(lambda: line_count(path) >= count, f"{Path(path).name} with {count} lines", timeout)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_close_request(display, window):
    """WM_DELETE_WINDOW, what a window manager sends for the close button
    (Xvfb runs none), through libX11 itself."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f"cannot open the display {display}")
    event = _Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    sent = x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XCloseDisplay(connection)  # flushes the request
    if not sent:
        raise AssertionError("the close request could not be sent")


class WindowProgram:
    """One program on the test's display; its stderr goes to a file."""

    def __init__(self, session, argv, cwd, env):
        self.session = session
        self.argv = [str(a) for a in argv]
        self.stderr_path = session.folder / f"stderr.{len(session.programs)}"
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(self.argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=err)
        self.pid = self.process.pid
        self.pidfd = os.pidfd_open(self.pid)
        self.sent_keys = SentKeys()
        self._window = None

    @property
    def stderr(self):
        return self.stderr_path.read_text(encoding="utf-8", errors="replace")

    def ended(self):
        """Ended, a zombie until waited for: the pidfd reads."""
        return bool(select.select([self.pidfd], [], [], 0)[0])

    def window(self, timeout=10.0):
        """The program's window once it is mapped (xdotool search --sync),
        failing at once if the program ends first."""
        if self._window is None:
            search = subprocess.Popen(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.pid)],
                                      env=self.session.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            search_fd = os.pidfd_open(search.pid)
            try:
                readable, _, _ = select.select([search_fd, self.pidfd], [], [], timeout)
                if self.pidfd in readable and search_fd not in readable:
                    raise AssertionError(f"{self.argv[0]} ended before its window showed: {self.stderr}")
                if not readable:
                    raise AssertionError(f"no window of {self.argv[0]} within {timeout} s")
                self._window = search.communicate()[0].split()[0].decode()
            finally:
                if search.poll() is None:
                    search.kill()
                    search.wait()
                os.close(search_fd)
        return self._window

    def xdotool(self, *args):
        if args and args[0] in ("key", "keydown", "keyup", "type"):
            self.sent_keys.add(" ".join(map(str, args)))
        subprocess.run(["xdotool", *map(str, args)], env=self.session.env(), check=True)

    def keys(self, *names, delay=30):
        """xdotool key names, one press each, into the focused window."""
        self.xdotool("windowfocus", "--sync", self.window())
        self.xdotool("key", "--delay", delay, *names)

    def type(self, text, delay=30):
        self.xdotool("windowfocus", "--sync", self.window())
        self.xdotool("type", "--delay", delay, text)

    def press_until_end(self, name, timeout=10.0):
        """The key again and again until the program ends: for a wait that
        only counts keys pressed after it began."""
        deadline = time.monotonic() + timeout
        while not select.select([self.pidfd], [], [], 0.2)[0]:
            if time.monotonic() >= deadline:
                raise AssertionError(f"{self.argv[0]} did not end on {name!r} within {timeout} s")
            self.sent_keys.add(f"key {name}")
            subprocess.run(["xdotool", "key", "--window", self.window(), name], env=self.session.env(),
                           capture_output=True)

    def geometry(self):
        """(x, y, width, height) of the window."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window()], env=self.session.env(),
                             capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def screenshot(self, path):
        done = subprocess.run(["import", "-window", self.window(), str(path)], env=self.session.env(),
                              capture_output=True)
        return done.returncode == 0

    def signal(self, number):
        os.kill(self.pid, number)

    def wait_exit(self, timeout=15.0):
        """The shell's status of the program's end (143 for SIGTERM)."""
        try:
            return shell_status(self.process.wait(timeout))
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.argv[0]} did not end within {timeout} s") from None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.pidfd)


class WindowSession:
    """The test's X server and the programs it started, all ended afterwards;
    screenshots of a failed comparison are kept in `keep`."""

    def __init__(self, folder, keep):
        self.folder = Path(folder)
        self.keep = Path(keep)
        self.programs = []
        self.xvfb = None
        self.start_xvfb()

    def start_xvfb(self):
        """A new X server, now the display of every later program."""
        self.xvfb = Xvfb(self.folder / "xvfb.log")

    def env(self, extra=None):
        env = start_environment()
        env.update({"DISPLAY": self.xvfb.display, "RUNDOMAT_DISPLAY": "window"})
        env.update(extra or {})
        return env

    def launch(self, argv, cwd=None, env=None):
        program = WindowProgram(self, argv, cwd or self.folder, self.env(env))
        self.programs.append(program)
        return program

    def launch_probe(self, *options, env=None):
        """The probe in a window with the options; returns once it has shown
        its picture (its --ready file)."""
        ready = self.folder / f"ready.{len(self.programs)}"
        program = self.launch([probe(), "window", *options, "--ready", ready], env=env)
        wait_until(lambda: (ready.exists() and ready.stat().st_size > 0) or program.ended(), "the probe getting ready")
        if program.ended():
            raise AssertionError(f"the probe ended before it was ready: {program.stderr}")
        return program

    def lights(self):
        """(caps, num, scroll, LED mask) as `xset q` shows them."""
        out = subprocess.run(["xset", "q"], env=self.env(), capture_output=True, text=True, check=True).stdout
        state = dict(re.findall(r"(Caps|Num|Scroll) Lock:\s+(on|off)", out))
        mask = re.search(r"LED mask:\s+(\w+)", out).group(1)
        return (int(state["Caps"] == "on"), int(state["Num"] == "on"), int(state["Scroll"] == "on"), mask)

    def wait_lights(self, caps_num_scroll, timeout=10.0):
        wait_until(lambda: self.lights()[:3] == tuple(caps_num_scroll),
                   f"the lights {caps_num_scroll} (now {self.lights()})", timeout)

    def compare_window(self, program, expected, name, timeout=5.0):
        """Screenshots of the window until one equals the expected image pixel
        for pixel; else the last one, the expected image and their difference
        stay in `keep`."""
        shot = self.folder / f"{name}.shot.png"
        differing = "no screenshot"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if program.screenshot(shot):
                done = subprocess.run(["compare", "-metric", "AE", str(shot), str(expected), "null:"],
                                      capture_output=True, text=True)
                differing = done.stderr.strip()
                if differing == "0":
                    return
            time.sleep(0.1)
        self.keep.mkdir(parents=True, exist_ok=True)
        if shot.exists():
            shutil.copy(shot, self.keep / f"{name}.actual.png")
            subprocess.run(["compare", str(shot), str(expected), str(self.keep / f"{name}.difference.png")],
                           capture_output=True)
        shutil.copy(expected, self.keep / f"{name}.expected.png")
        raise AssertionError(f"the window differs from {Path(expected).name} in {differing} pixels; see {self.keep}")

    def close(self):
        for program in self.programs:
            program.close()
        self.xvfb.kill()

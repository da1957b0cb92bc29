"""A program in a pseudo-terminal of its own, its output read all the time
into a terminal emulator (a full pty would stall the program). Every wait is
for a state of the screen, of the process or of a file, up to a deadline."""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time

import pyte

from harness.programs import SentKeys, start_environment

ROWS, COLUMNS = 30, 80


class HarnessError(AssertionError):
    """A state that did not come: the test fails with what the screen shows."""


ALTERNATE_SCREEN = {1049, 1047, 47}


class Screen(pyte.Screen):
    """pyte's screen with REP (CSI n b), which ncurses uses for runs of one
    character on xterm-256color and pyte does not know, the alternate screen
    (the normal one kept and shown again when it is left, as xterm does) and
    a count of the bells."""

    last_drawn = " "
    alternate = False
    bells = 0
    normal = None

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and ALTERNATE_SCREEN & set(modes) and not self.alternate:
            self.alternate = True
            self.normal = ({y: dict(line) for y, line in self.buffer.items()}, self.cursor.x, self.cursor.y)
            self.erase_in_display(2)
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and ALTERNATE_SCREEN & set(modes) and self.alternate:
            self.alternate = False
            lines, x, y = self.normal
            self.erase_in_display(2)
            for row, line in lines.items():
                self.buffer[row].update(line)
            self.cursor.x, self.cursor.y = x, y
        super().reset_mode(*modes, **kwargs)

    def bell(self, *args):
        self.bells += 1

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def repeat_last_drawn(self, count=1, *_, **__):
        super().draw(self.last_drawn * max(1, count))


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last_drawn")


def terminal_environment(extra=None):
    """The environment of a program on the terminal platform: no display, a
    UTF-8 locale, none of our variables but those asked for."""
    env = start_environment()
    env.update({"RUNDOMAT_DISPLAY": "terminal", "TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    env.update(extra or {})
    return env


def shell_status(returncode):
    """An exit status as a shell gives it: 128 + the signal that ended the
    process."""
    return 128 - returncode if returncode < 0 else returncode


class Terminal:
    """One program with the pty as its controlling terminal."""

    def __init__(self, argv, cwd, env=None, rows=ROWS, columns=COLUMNS, stderr=None):
        """`stderr` names a file for the program's standard error instead of
        the terminal."""
        self.argv = list(argv)
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.modes_before = termios.tcgetattr(slave)
        error = open(stderr, "wb") if stderr else slave

        def controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(
            self.argv, cwd=cwd, env=env if env is not None else terminal_environment(),
            stdin=slave, stdout=slave, stderr=error, start_new_session=True,
            preexec_fn=controlling_terminal, close_fds=True)
        os.close(slave)
        if stderr:
            error.close()
        self.pidfd = os.pidfd_open(self.process.pid)
        self.sent_keys = SentKeys()
        self.screen = Screen(columns, rows)
        self.stream = Stream(self.screen)
        self.eof = False
        self.output = bytearray()  # everything the program wrote, for a failure report

    # -- reading

    def pump(self, timeout):
        """Reads what the program writes for up to `timeout` seconds, or until
        its output or its end arrives; returns whether anything happened."""
        if self.eof:
            return False
        readable, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not readable:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: every holder of the terminal has closed it
            data = b""
        if not data:
            self.eof = True
            return True
        self.output += data
        self.stream.feed(data)
        return True

    def wait_for(self, condition, what, timeout=10.0, poll=None):
        """Reads the output until `condition()` holds. `poll` seconds bound each
        read for conditions that no output announces (a file, the process)."""
        deadline = time.monotonic() + timeout
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0:
                raise HarnessError(f"{what} did not come within {timeout} s\n{self.report()}")
            if not self.eof:
                self.pump(min(left, poll) if poll else left)
            elif poll:
                time.sleep(min(left, poll))  # nothing more to read: look again at the state
            else:
                raise HarnessError(f"{what} did not come: the program has closed the terminal\n{self.report()}")

    def rows(self):
        return list(self.screen.display)

    def row(self, number):
        """Row `number`, counted from 1 as the program does."""
        return self.screen.display[number - 1]

    def text_at(self, row, column, length):
        return self.row(row)[column - 1:column - 1 + length]

    def shows(self, text):
        return any(text in line for line in self.screen.display)

    def wait_text(self, text, timeout=10.0):
        self.wait_for(lambda: self.shows(text), repr(text), timeout)

    def report(self):
        return "the screen:\n" + "\n".join(line.rstrip() for line in self.screen.display)

    # -- keys

    def type(self, text):
        """The keys as typed, "\\r" for Enter; UTF-8 like a terminal sends it."""
        self.sent_keys.add(text)
        os.write(self.master, text.encode("utf-8"))

    def modes(self):
        """The terminal's modes as they stand (tcgetattr)."""
        return termios.tcgetattr(self.master)

    def resize(self, rows, columns):
        """The terminal's new size; the kernel tells the program by SIGWINCH."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.screen.resize(rows, columns)

    def settle(self, quiet=0.2, timeout=10.0):
        """Reads until the program has written nothing for `quiet` seconds: the
        screen stands as the program left it, for a look at what it must not
        show."""
        deadline = time.monotonic() + timeout
        while self.pump(min(quiet, deadline - time.monotonic())):
            if time.monotonic() > deadline:
                raise HarnessError(f"the screen did not settle within {timeout} s\n{self.report()}")

    # -- the end

    def ended(self):
        readable, _, _ = select.select([self.pidfd], [], [], 0)
        return bool(readable)

    def wait_exit(self, timeout=15.0):
        """Reads on until the program has ended; returns its exit status."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise HarnessError(f"{self.argv[0]} did not end within {timeout} s\n{self.report()}")
            watched = [self.pidfd] + ([] if self.eof else [self.master])
            readable, _, _ = select.select(watched, [], [], left)
            if self.master in readable:
                self.pump(0)
            if self.pidfd in readable:
                while self.pump(0):  # what it wrote last
                    pass
                return shell_status(self.process.wait())

    def wait_state(self, condition, what, timeout=10.0):
        """Until `condition()` holds for a state that no output announces (a
        file, the process), reading the screen on meanwhile."""
        self.wait_for(condition, what, timeout, poll=0.02)

    def close(self):
        """Ends the program if it still runs and frees the terminal."""
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        for fd in (self.master, self.pidfd):
            try:
                os.close(fd)
            except OSError:
                pass

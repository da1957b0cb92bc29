"""An X server of the test's own: Xvfb on a display it picks itself
(-displayfd, so parallel runs do not meet), reached only by its socket."""

import os
import select
import signal
import subprocess
import time

# Big enough for the window at scale 2 and for F11 to cover it.
SCREEN = (1600, 1200)


class Xvfb:
    def __init__(self, log_path, screen=SCREEN):
        self.log_path = log_path
        read_end, write_end = os.pipe()
        # -noreset: the lock lights a program leaves stay for the check.
        with open(log_path, "ab") as log:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                readable, _, _ = select.select([read_end], [], [], max(0.0, left))
                chunk = os.read(read_end, 16) if readable else b""
                if not chunk:
                    self.kill()
                    raise AssertionError(f"Xvfb did not start: {open(log_path, errors='replace').read()}")
                number += chunk
        finally:
            os.close(read_end)
        self.display = f":{int(number)}"

    def kill(self):
        """SIGKILL, as when the server is lost under its clients."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def stop(self):
        """Stopped, the server takes connections and never answers."""
        self.process.send_signal(signal.SIGSTOP)

    def resume(self):
        self.process.send_signal(signal.SIGCONT)

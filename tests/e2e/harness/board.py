"""rundomat-auswertung live as a running process: started on a free port,
its page's address read from its first line, ended by a signal."""

import http.client
import os
import re
import select
import signal
import subprocess
import time

from harness.programs import program


class LiveBoard:
    """`wrapper` is a command that runs the program's command line given
    after it; `env` replaces the environment; `port` 0 is any free one."""

    def __init__(self, folder, *options, wrapper=(), env=None, port=0):
        argv = [*wrapper, str(program("rundomat-auswertung")), "live", "--port", str(port), *map(str, options),
                str(folder)]
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        encoding="utf-8", env=env)
        line = self._first_line(15)
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not found:
            self.process.kill()
            raise AssertionError(f"no address from live: {line!r} {self.process.stderr.read()!r}")
        self.port = int(found.group(1))
        self.url = f"http://127.0.0.1:{self.port}/"

    def _first_line(self, timeout):
        """The first line of stdout, read a byte at a time from the pipe so
        that the lines after it stay there for end()."""
        fd = self.process.stdout.fileno()
        deadline = time.monotonic() + timeout
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
            byte = os.read(fd, 1) if ready else b""
            if not byte:
                break
            line += byte
        return line.decode("utf-8", "replace")

    def get(self, target, host=None):
        """Status and body of a GET; the client sends the target as it is,
        and a Host header only when one is given. None and no body when the
        server closed without an answer."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.putrequest("GET", target, skip_host=True, skip_accept_encoding=True)
            if host is not None:
                connection.putheader("Host", host)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.read()
        except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError):
            return None, b""

    def end(self, signal_number=signal.SIGTERM, timeout=15):
        """Sends the signal; returns the exit status, stdout and stderr."""
        self.process.send_signal(signal_number)
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out, err

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()

"""Headless Chromium driven over its DevTools protocol: each browser has a
profile of its own, is told no proxy and no background traffic, and answers
questions about the page's DOM."""

import base64
import http.client
import json
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import websocket

# Without the background-networking flags Chromium tries to reach outside
# hosts at every start; a page on this machine needs no proxy.
FLAGS = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-proxy-server", "--remote-debugging-port=0",
         "--window-size=1600,900"]


def chromium_path():
    """Chromium from PATH, or from RUNDOMAT_CHROMIUM."""
    path = os.environ.get("RUNDOMAT_CHROMIUM") or shutil.which("chromium")
    if not path:
        raise AssertionError("chromium is not installed (scripts/setup.sh installs it)")
    return path


class Browser:
    """One Chromium showing `url`."""

    def __init__(self, url):
        self.profile = Path(tempfile.mkdtemp(prefix="rundomat-chromium-"))
        argv = [chromium_path(), *FLAGS, f"--user-data-dir={self.profile}"]
        # Chromium's sandbox does not start as root; users are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            argv.append("--no-sandbox")
        self.process = subprocess.Popen([*argv, url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        self.socket = websocket.create_connection(self._page_socket(url), timeout=10, suppress_origin=True)
        self.next_id = 0
        self.wait_for(f"document.readyState === 'complete' && location.href === {json.dumps(url)}", f"{url} loaded", 30)

    def _page_socket(self, url, timeout=30):
        port_file = self.profile / "DevToolsActivePort"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"chromium ended at start with status {self.process.returncode}")
            if port_file.exists() and port_file.read_text().strip():
                port = int(port_file.read_text().split()[0])
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
                connection.request("GET", "/json/list")
                targets = json.loads(connection.getresponse().read())
                pages = [t for t in targets if t.get("type") == "page" and t.get("url", "").startswith(url)]
                if pages:
                    return pages[0]["webSocketDebuggerUrl"]
            time.sleep(0.05)
        raise AssertionError(f"chromium did not open {url} within {timeout} s")

    def command(self, method, params=None):
        """The result of one DevTools command."""
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise AssertionError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page."""
        result = self.command("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise AssertionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path, width, height):
        """The page as a PNG at a viewport of width × height CSS pixels."""
        self.command("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        data = self.command("Page.captureScreenshot", {"format": "png"})["data"]
        Path(path).write_bytes(base64.b64decode(data))

    def wait_for(self, expression, what, timeout=10.0, meanwhile=None):
        """Until the expression is true in the page; returns when it was seen.
        `meanwhile` runs between two looks (a terminal read on, say)."""
        deadline = time.monotonic() + timeout
        while not self.evaluate(expression):
            if time.monotonic() > deadline:
                raise AssertionError(f"{what} did not show within {timeout} s")
            if meanwhile:
                meanwhile()
            else:
                time.sleep(0.005)
        return time.monotonic()

    def close(self):
        try:
            self.socket.close()
        finally:
            if self.process.poll() is None:
                os.killpg(self.process.pid, 9)
                self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

#!/usr/bin/python3
"""Benchmark of rundomat-auswertung live: the time from a lap row reaching
f1.rnd to the event with that lap arriving at the event clients.

The release program follows a folder of its own; the benchmark appends rows
to f1.rnd as the race programs do (one write per row) at gaps from a
fixed seed, and event clients on plain sockets stamp each event as it
arrives. Runs with 1 client and with 64 (the most the board takes). Prints
the figures and the program's CPU time; never fails on a figure, only when a
run breaks.
"""

import argparse
import json
import os
import random
import re
import select
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

# The log's bytes as the end-to-end harness writes them, so both follow the race programs alike.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness.lap_logs import lap_row, table  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class BenchError(Exception):
    """A run that broke: the benchmark cannot give its figures."""


class EventClient(threading.Thread):
    """Reads the event stream and stamps the first time each lap count of
    lane 1 was seen."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.sendall(f"GET /ereignisse HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        self.seen = {}
        self.ready = threading.Event()
        self.stop = False

    def run(self):
        buffer = b""
        while not self.stop:
            readable, _, _ = select.select([self.sock], [], [], 0.2)
            if not readable:
                continue
            data = self.sock.recv(65536)
            now = time.monotonic()
            if not data:
                return
            buffer += data
            while b"\n\n" in buffer:
                message, buffer = buffer.split(b"\n\n", 1)
                found = re.search(rb"^data: (.*)$", message, re.M)
                if not found:
                    continue
                self.ready.set()
                lane = json.loads(found.group(1))["bahnen"][0]
                if lane:
                    self.seen.setdefault(lane["runden"], now)

    def close(self):
        self.stop = True
        self.sock.shutdown(socket.SHUT_RDWR)
        self.join()
        self.sock.close()


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def run(program, clients, rows, gaps, seed):
    with tempfile.TemporaryDirectory(prefix="rundomat-live-bench-") as folder:
        log = Path(folder) / "f1.rnd"
        log.write_bytes(table("Anna", "12-24-2026", "05:00:00", summary=False))
        (Path(folder) / "f2.rnd").write_bytes(table("Bert", "12-24-2026", "05:00:00", summary=False))
        live = subprocess.Popen([program, "live", "--port", "0", folder], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            ready, _, _ = select.select([live.stdout], [], [], 15)
            found = re.search(r":(\d+)/", live.stdout.readline() if ready else "")
            if not found:
                raise BenchError(f"live gave no address: {live.stderr.read() if live.poll() is not None else ''}")
            port = int(found.group(1))
            readers = [EventClient(port) for _ in range(clients)]
            for reader in readers:
                reader.start()
            for reader in readers:
                if not reader.ready.wait(10):
                    raise BenchError("an event client got no first state")
            rng = random.Random(seed)
            written = {}
            split = 0.0
            cpu_before, wall_before = cpu_seconds(live.pid), time.monotonic()
            fd = os.open(log, os.O_WRONLY | os.O_APPEND)
            try:
                for lap in range(1, rows + 1):
                    time.sleep(rng.uniform(*gaps))
                    lap_time = 10 + rng.random() * 5
                    split += lap_time
                    os.write(fd, (lap_row(lap, lap_time, split) + "\r\n").encode("cp437"))
                    written[lap] = time.monotonic()
            finally:
                os.close(fd)
            deadline = time.monotonic() + 10
            while any(rows not in r.seen for r in readers) and time.monotonic() < deadline:
                time.sleep(0.01)
            cpu = cpu_seconds(live.pid) - cpu_before
            wall = time.monotonic() - wall_before
            latencies = []
            missing = 0
            for reader in readers:
                for lap, at in written.items():
                    if lap in reader.seen:
                        latencies.append((reader.seen[lap] - at) * 1000)
                    else:
                        missing += 1
                reader.close()
            if missing:
                raise BenchError(f"{missing} laps never reached a client ({clients} clients)")
            return latencies, cpu / wall * 100
        finally:
            live.send_signal(signal.SIGTERM)
            try:
                live.wait(15)
            except subprocess.TimeoutExpired:
                live.kill()
                raise BenchError("live did not end on SIGTERM")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", default="build/release")
    parser.add_argument("--rows", type=int, default=300)
    parser.add_argument("--gap-min", type=float, default=0.02)
    parser.add_argument("--gap-max", type=float, default=0.2)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    program = str(Path(args.build_dir) / "auswertung" / "rundomat-auswertung")
    if not os.access(program, os.X_OK):
        raise BenchError(f"{program} is not built")
    print(f"live: {args.rows} rows, gaps {args.gap_min}-{args.gap_max} s, seed {args.seed}, nproc {os.cpu_count()}")
    print()
    print("| event clients | row to event at the client | CPU of live | goal |")
    print("|---|---|---|---|")
    for clients in (1, 64):
        latencies, cpu = run(program, clients, args.rows, (args.gap_min, args.gap_max), args.seed)
        p99 = percentile(latencies, 0.99)
        print(f"| {clients} | median {statistics.median(latencies):.2f}, p99 {p99:.2f}, max {max(latencies):.2f} ms "
              f"(n = {len(latencies)}) | {cpu:.1f} % of one core | p99 < 200 ms: {'met' if p99 < 200 else 'missed'} |")


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        print(f"live_latency_bench: {error}", file=sys.stderr)
        sys.exit(1)

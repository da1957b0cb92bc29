#!/usr/bin/python3
"""Benchmark of the spoken calls of rundomat-auswertung live: a fast race
(laps of 1.5 to 3 s on both lanes, seed 1) written into the logs in real
time while `live --ansage-ordner` writes its calls, spoken at their real
length, as WAV files. Prints the share of laps called, when each new best
lap of the race and the winner were called (the call's file begun, after
its row was in the log) and how far behind the routine calls were. Never
fails on a figure, only when a run breaks.
"""

import argparse
import os
import random
import re
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness.lap_logs import table  # noqa: E402

NAMES = ("Anna", "Bert")


class BenchError(Exception):
    """A run that broke: the benchmark cannot give its figures."""


def said(seconds):
    """A time as a call says it: to the hundredth, half away from zero."""
    hundredths = (round(abs(seconds) * 1000) + 5) // 10
    return f"{hundredths // 100} Komma {hundredths % 100:02d}"


class CallWatcher(threading.Thread):
    """Stamps each call's WAV file when it first appears: the moment its
    speaking begins."""

    def __init__(self, folder):
        super().__init__(daemon=True)
        self.folder = folder
        self.begun = {}
        self.stop = False

    def run(self):
        while not self.stop:
            now = time.monotonic()
            for entry in os.scandir(self.folder):
                if entry.name.endswith(".wav") and entry.name not in self.begun:
                    self.begun[entry.name] = now
            time.sleep(0.005)


def race(seed, laps):
    """Lane 1 drives `laps` laps, lane 2 one lap less."""
    chance = random.Random(seed)
    return [[round(chance.uniform(1.5, 3.0), 3) for _ in range(count)] for count in (laps, laps - 1)]


def run(build_dir, laps, seed):
    times = race(seed, laps)
    with tempfile.TemporaryDirectory(prefix="rundomat-calls-") as scratch:
        folder, calls = Path(scratch) / "logs", Path(scratch) / "ansagen"
        folder.mkdir()
        calls.mkdir()
        lines = [[line + b"\r\n" for line in table(name, "12-24-2026", "20:00:00", lane).split(b"\r\n")[:-1]]
                 for name, lane in zip(NAMES, times)]
        for lane, path in enumerate(("f1.rnd", "f2.rnd")):
            (folder / path).write_bytes(b"".join(lines[lane][:4]))
        live = subprocess.Popen([str(build_dir / "auswertung" / "rundomat-auswertung"), "live", "--port", "0",
                                 "--ansage-ordner", str(calls), str(folder)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            ready, _, _ = select.select([live.stdout], [], [], 15)
            if not ready or "Live-Anzeige unter" not in live.stdout.readline():
                raise BenchError(f"live did not start: {live.stderr.read()}")
            watcher = CallWatcher(calls)
            watcher.start()
            # Every row at its split from the start, both lanes interleaved.
            events = []
            for lane in range(2):
                split = 0.0
                for n, lap in enumerate(times[lane]):
                    split += lap
                    events.append((split, lane, n))
            events.sort()
            written = {}
            start = time.monotonic()
            for split, lane, n in events:
                time.sleep(max(0.0, start + split - time.monotonic()))
                # Stamped before the write: live may call the lap before this thread runs again.
                written[(lane, n)] = time.monotonic()
                with open(folder / f"f{lane + 1}.rnd", "ab") as f:
                    f.write(lines[lane][4 + n])
            for lane in range(2):
                with open(folder / f"f{lane + 1}.rnd", "ab") as f:
                    f.writelines(lines[lane][4 + len(times[lane]):])
            closed = time.monotonic()
            # More laps wins, as the race program declares it.
            winner = 0 if len(times[0]) > len(times[1]) else 1
            deadline = time.monotonic() + 20
            index = calls / "ansagen.txt"
            while time.monotonic() < deadline:
                if index.exists() and f"{NAMES[winner]} gewinnt" in index.read_text():
                    break
                time.sleep(0.05)
            watcher.stop = True
            watcher.join()
        finally:
            live.send_signal(signal.SIGTERM)
            live.communicate(timeout=15)
        called = [line.split("\t", 1) for line in index.read_text().splitlines()] if index.exists() else []
        return times, written, closed, called, watcher.begun


def report(times, written, closed, called, begun, laps):
    # The laps in the order written, and which of them were the race's new best.
    order = sorted(written, key=written.get)
    best, bests = None, []
    for lane, n in order:
        if best is not None and times[lane][n] < best:
            bests.append((lane, n))
        best = times[lane][n] if best is None else min(best, times[lane][n])
    # Each call to the latest lap of its lane with the time it says, written before its file began.
    matched, unmatched = {}, []
    for name, text in called:
        if text.endswith(" gewinnt"):
            continue
        found = re.fullmatch(r"(\w+), (neue Bestzeit, )?(.+)", text)
        if not found or name not in begun:
            unmatched.append(text)
            continue
        lane = NAMES.index(found[1])
        candidates = [(lane, n) for n in range(len(times[lane])) if (lane, n) in written and written[(lane, n)] <= begun[name]
                      and said(times[lane][n]) == found[3] and (lane, n) not in matched]
        if not candidates:
            unmatched.append(text)
            continue
        matched[max(candidates, key=written.get)] = (begun[name], bool(found[2]))
    total = len(times[0]) + len(times[1])
    routine_delays = sorted(matched[k][0] - written[k] for k in matched if k not in bests)
    best_delays = [matched[k][0] - written[k] if k in matched else None for k in bests]
    winner_call = [(name, text) for name, text in called if text.endswith(" gewinnt")]
    print(f"laps written: {total} ({len(times[0])} and {len(times[1])}, 1.5–3 s), calls: {len(called)}")
    print(f"laps called: {len(matched)} of {total} ({100 * len(matched) / total:.0f} %)")
    print(f"new bests of the race: {len(bests)}, called: {sum(d is not None for d in best_delays)}, "
          f"from row to call begun: " + ", ".join("–" if d is None else f"{d:.2f} s" for d in best_delays))
    if routine_delays:
        print(f"routine calls from row to call begun: median {routine_delays[len(routine_delays) // 2]:.2f} s, "
              f"max {routine_delays[-1]:.2f} s")
    if winner_call:
        name, text = winner_call[0]
        print(f"winner called: {text!r}, begun {begun[name] - closed:.2f} s after the close")
    else:
        print("winner called: no")
    if unmatched:
        print(f"calls matching no lap: {unmatched}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path, default=Path("build/release"))
    parser.add_argument("--laps", type=int, default=80, help="laps a lane (80: about 3 minutes)")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    try:
        report(*run(options.build_dir.resolve(), options.laps, options.seed), options.laps)
    except BenchError as error:
        print(f"benchmark broke: {error}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()

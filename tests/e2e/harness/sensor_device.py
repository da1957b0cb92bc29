"""A pseudo-terminal pair standing in for a lap sensor's serial line: the
bridge opens `path`, a link to the pty's far end as a /dev/serial/by-id/
link is, and the test writes the device's lines into the near end. Closing
the near end is the board unplugged; plugging again makes a new pty behind
the same link. Also the race program's clock, to check the lap times that
lines sent at known moments give."""

import os
from decimal import ROUND_HALF_UP, Decimal
import struct
import time
from pathlib import Path

from harness.lap_logs import ROW_FIELDS, TITLE_START


class SensorDevice:
    def __init__(self, folder):
        self.path = Path(folder) / "sensor-by-id"
        self.master = None
        self.plug()

    def plug(self):
        master, slave = os.openpty()
        name = os.ttyname(slave)
        os.close(slave)  # the pty lives on while its near end is open
        link = self.path.with_name(self.path.name + ".new")
        link.symlink_to(name)
        os.replace(link, self.path)
        self.master = master

    def unplug(self):
        os.close(self.master)
        self.master = None

    def send(self, *lines):
        """The lines in one write, each ended by LF; returns the wall time
        just before it."""
        data = "".join(line + "\n" for line in lines).encode()
        moment = time.time()
        os.write(self.master, data)
        return moment

    def close(self):
        if self.master is not None:
            self.unplug()


def single(value):
    """The value rounded to IEEE single precision, as the race program stores it."""
    return struct.unpack("f", struct.pack("f", value))[0]


def clock_seconds(moment):
    """The race program's ClockSeconds at wall time `moment`: the local time
    of day in whole hundredths, divided by 100 in single precision."""
    local = time.localtime(moment)
    hundredths = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + int(moment % 1 * 100)
    return single(single(hundredths) / single(100))


def clock_readings(moment, within):
    """Every ClockSeconds reading from `moment` to `within` seconds later."""
    return sorted({clock_seconds(moment), clock_seconds(moment + within)})


def three_places(value):
    """A time as the log's field pattern writes it: rounded half away from
    zero, as the exact binary value has it (ties are common late in the day,
    when a single-precision clock reading moves in steps of 2^-7 s)."""
    return str(Decimal(value).quantize(Decimal("0.001"), rounding=ROUND_HALF_UP))


def rows_fit_moments(rows, started, moments, within):
    """Whether lap rows (their fields as in the log) are what the race
    program's arithmetic gives for a start read within `within` seconds of
    `started` (the moment "...los!!!" showed) and keys that each arrived
    within `within` seconds of its moment: each split the clock reading less
    the start, each lap time the split less the one before."""
    for start in clock_readings(started - within, 2 * within):
        previous, fits = 0.0, True
        for (lap, lap_time, split), moment in zip(rows, moments):
            splits = [single(reading - start) for reading in clock_readings(moment, within)]
            match = [s for s in splits if three_places(s) == split.strip()]
            if not match or three_places(single(match[0] - previous)) != lap_time.strip():
                fits = False
                break
            previous = match[0]
        if fits:
            return True
    return False


def lap_row_fields(path):
    """(lap, lap time, split) of each lap row, a list for each table of the log."""
    tables = []
    for line in path.read_bytes().decode("cp437").split("\r\n"):
        if line.startswith(TITLE_START):
            tables.append([])
        m = ROW_FIELDS.match(line)
        if m and m.group(1).strip().isdigit():
            tables[-1].append(tuple(m.groups()))
    return tables

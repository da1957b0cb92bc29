"""A tone as SDL's disk audio driver writes it: signed 16-bit mono samples."""
import array
import sys


def measure_tone(data: bytes, rate: int):
    """(seconds, frequency): the time from the first to the last sounding
    sample, and the frequency counted from the rising zero crossings;
    (0, 0) without two of them."""
    samples = array.array("h", data[:len(data) // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    first = last = rise1 = rise_n = None
    rises, previous = 0, 0
    for n, v in enumerate(samples):
        if v:
            first = n if first is None else first
            last = n
            if v > 0 and previous <= 0:
                rise1 = n if rise1 is None else rise1
                rise_n = n
                rises += 1
        previous = v
    if rises < 2:
        return 0.0, 0.0
    return (last - first + 1) / rate, (rises - 1) * rate / (rise_n - rise1)

"""The pixels of a PNG as cairo writes a chart: 8-bit RGB or RGBA, not
interlaced. Enough to check a chart's size and colours without an imaging
library."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Png:
    def __init__(self, data: bytes):
        if data[:8] != SIGNATURE:
            raise AssertionError(f"no PNG signature: {data[:8]!r}")
        chunks, at = {}, 8
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
            at += 12 + length
        self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
        if depth != 8 or colour not in (2, 6) or interlace:
            raise AssertionError(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
        self.channels = 3 if colour == 2 else 4
        self.rows = self._unfilter(zlib.decompress(b"".join(chunks[b"IDAT"])))

    def _unfilter(self, raw):
        n, stride = self.channels, self.width * self.channels
        rows, previous = [], bytearray(stride)
        for y in range(self.height):
            kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            for i in range(stride):
                a = line[i - n] if i >= n else 0
                b, c = previous[i], previous[i - n] if i >= n else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 0xFF
                elif kind == 2:
                    line[i] = (line[i] + b) & 0xFF
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 0xFF
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            rows.append(bytes(line))
            previous = line
        return rows

    def rows_with(self, rgb, top=0):
        """The rows from `top` down that hold pixels of exactly this colour,
        with how many each."""
        found = {}
        for y in range(top, self.height):
            row, count = self.rows[y], 0
            for x in range(0, len(row), self.channels):
                if tuple(row[x:x + 3]) == rgb:
                    count += 1
            if count:
                found[y] = count
        return found

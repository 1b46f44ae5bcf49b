#!/usr/bin/env python3
"""Writes the application icon at 16, 32 and 64 pixels to src/presentation/icons/.

The picture is a closing double quotation mark drawn on a 16 by 16 grid; the
larger sizes draw each grid pixel as a 2 by 2 or 4 by 4 block. Each file is an
opaque two-colour palette PNG (white, black) with sRGB, gamma and 96 dpi
chunks. Run it from anywhere; the output is byte-for-byte reproducible.
"""

import os
import struct
import zlib

# Black pixels of the 16 by 16 design: row -> inclusive column ranges.
DESIGN = {
    4: [(4, 5), (11, 12)],
    5: [(3, 6), (10, 13)],
    6: [(3, 6), (10, 13)],
    7: [(3, 6), (10, 13)],
    8: [(4, 6), (11, 13)],
    9: [(4, 5), (11, 12)],
    10: [(3, 4), (10, 11)],
    11: [(3, 3), (10, 10)],
    12: [(2, 2), (9, 9)],
}

WHITE, BLACK = 0, 1  # palette indices
PIXELS_PER_METRE = 3779  # 96 dots per inch
GAMMA = 45455  # 1/2.2, in units of 1/100000


def design_rows():
    rows = []
    for y in range(16):
        row = [WHITE] * 16
        for first, last in DESIGN.get(y, []):
            for x in range(first, last + 1):
                row[x] = BLACK
        rows.append(row)
    return rows


def scaled(rows, factor):
    return [[p for p in row for _ in range(factor)] for row in rows for _ in range(factor)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(row) for row in rows)  # filter type 0 on every row
    return b"".join(
        [
            b"\x89PNG\r\n\x1a\n",
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)),
            chunk(b"sRGB", b"\x00"),
            chunk(b"gAMA", struct.pack(">I", GAMMA)),
            chunk(b"PLTE", bytes([255, 255, 255, 0, 0, 0])),
            chunk(b"pHYs", struct.pack(">IIB", PIXELS_PER_METRE, PIXELS_PER_METRE, 1)),
            chunk(b"IDAT", zlib.compress(raw, 9)),
            chunk(b"IEND", b""),
        ]
    )


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "presentation", "icons")
    os.makedirs(out, exist_ok=True)
    rows = design_rows()
    for size in (16, 32, 64):
        with open(os.path.join(out, f"{size}.png"), "wb") as f:
            f.write(png(scaled(rows, size // 16)))


if __name__ == "__main__":
    main()

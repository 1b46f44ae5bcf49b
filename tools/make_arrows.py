#!/usr/bin/env python3
"""Writes the arrow images of the style sheet to src/presentation/arrows/.

Combo boxes and the font-size box draw these instead of the style's own
arrows, which vanish once the sheet styles their borders. Each file is named
after its colour as the style sheet writes it ("down-#eeeeea.png"), so that a
theme's colour map, which replaces that colour token in the sheet, also picks
the arrow drawn in the theme's colour. Run it from anywhere; the output is
byte-for-byte reproducible.
"""

import os
import struct
import zlib

SIZE = 16  # drawn at twice the size the sheet shows, sharp on high-density screens
SAMPLES = 4  # per pixel and axis, for smooth edges

# The text colour and the disabled-text colour of each theme (Dark, Dracula, Light).
COLOURS = ["#eeeeea", "#f8f8f2", "#222222", "#9a9a9a", "#a9abbf", "#62625c"]

# A solid triangle pointing down: corners in pixel units of the 16 by 16 image.
DOWN = [(1.0, 4.0), (15.0, 4.0), (8.0, 12.0)]


def inside(x, y, triangle):
    (ax, ay), (bx, by), (cx, cy) = triangle

    def side(px, py, qx, qy):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
    return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)


def coverage(triangle):
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            hits = sum(
                inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES, triangle)
                for sx in range(SAMPLES)
                for sy in range(SAMPLES)
            )
            row.append(round(255 * hits / (SAMPLES * SAMPLES)))
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows, colour):
    r, g, b = (int(colour[i : i + 2], 16) for i in (1, 3, 5))
    raw = b"".join(b"\x00" + b"".join(bytes((r, g, b, a)) for a in row) for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "presentation", "arrows")
    os.makedirs(folder, exist_ok=True)
    down = coverage(DOWN)
    up = list(reversed(down))
    for colour in COLOURS:
        for name, rows in (("down", down), ("up", up)):
            with open(os.path.join(folder, f"{name}-{colour}.png"), "wb") as out:
                out.write(png(rows, colour))


if __name__ == "__main__":
    main()

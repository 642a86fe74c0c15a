#!/usr/bin/env python3
"""Draws the beacon atlas, beacons.png: two 64 x 64 frames side by side, an unlit beacon (left,
x 0..63) and a lit one (right, x 64..127), on a transparent background; the lit one's glow and
both beacons' shadow are half-transparent.

Anchor of each frame: pixel (32, 40) of the frame, which a game puts on the top vertex of the
beacon's tile; the beacon's foot, at (32, 56), then stands on the tile's centre, 16 pixels
(half a 64 x 32 tile) below that vertex, in every rotation of the view.

    make_beacons_png.py [OUT.png]        writes the atlas (default: beacons.png beside this script)
    make_beacons_png.py --check PNG      exits 1 unless PNG holds exactly the pixels drawn here

Only the standard library: zlib and struct write the PNG.
"""
import math
import os
import struct
import sys
import zlib

FRAME = 64
WIDTH, HEIGHT = 2 * FRAME, FRAME
ANCHOR = (32, 40)
FOOT = (32, 56)


def over(dst, colour, alpha):
    """Source-over compositing of one straight-alpha colour onto one RGBA float pixel."""
    if alpha <= 0:
        return
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    mix = [(c * alpha + d * a * (1 - alpha)) / out_a for c, d in zip(colour, (r, g, b))]
    dst[:] = mix + [out_a]


def draw_frame(lit):
    px = [[[0.0, 0.0, 0.0, 0.0] for _ in range(FRAME)] for _ in range(FRAME)]
    fx, fy = FOOT

    def paint(test, colour, alpha=1.0):
        for y in range(FRAME):
            for x in range(FRAME):
                value = test(x + 0.5, y + 0.5)
                if value:
                    a = alpha if value is True else alpha * value
                    over(px[y][x], colour, a)

    # A soft shadow on the ground, half-transparent.
    paint(lambda x, y: ((x - fx) / 15) ** 2 + ((y - fy) / 5) ** 2 <= 1, (0, 0, 0), 0.35)
    # The stone plinth, lit from the left: a light and a dark face.
    paint(lambda x, y: 23 <= x < 32 and 46 <= y < 57, (150, 150, 160))
    paint(lambda x, y: 32 <= x < 41 and 46 <= y < 57, (105, 105, 118))
    paint(lambda x, y: 22 <= x < 42 and 44 <= y < 47, (175, 175, 185))
    # The wooden post.
    paint(lambda x, y: 30 <= x < 32 and 22 <= y < 44, (110, 72, 44))
    paint(lambda x, y: 32 <= x < 35 and 22 <= y < 44, (78, 50, 30))
    # The iron bowl: wider at its rim.
    paint(lambda x, y: 16 <= y < 23 and abs(x - 32.5) <= 9 - (y - 16) * 0.6, (70, 70, 82))
    paint(lambda x, y: 16 <= y < 18 and abs(x - 32.5) <= 9.5, (95, 95, 108))
    if not lit:
        # Cold coals heaped in the bowl.
        paint(lambda x, y: 13 <= y < 16 and abs(x - 32.5) <= 6 - (16 - y) * 1.5, (45, 35, 35))
        return px
    # The flame: a teardrop, yellow at its heart and orange at its edge.
    def flame(x, y):
        if not 1 <= y < 17:
            return 0
        half = 7 * math.sin(math.pi * (y - 1) / 16) ** 0.8 * (0.35 + 0.65 * (y - 1) / 16)
        return abs(x - 32.5) <= half
    paint(flame, (255, 120, 20))
    paint(lambda x, y: flame(x, y) and abs(x - 32.5) <= 3 and y >= 7, (255, 230, 90))
    # The glow around it, fading with distance: half-transparent over everything.
    def glow(x, y):
        d = math.hypot(x - 32.5, (y - 11) * 1.1)
        return max(0.0, 1 - d / 27) ** 2 if d > 2 else 1.0
    paint(glow, (255, 190, 80), 0.5)
    return px


def atlas_rows():
    frames = [draw_frame(False), draw_frame(True)]
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for frame in frames:
            for r, g, b, a in frame[y]:
                alpha = round(a * 255)
                colour = (0, 0, 0) if alpha == 0 else tuple(round(c) for c in (r, g, b))
                row += bytes((*colour, alpha))
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bytes(rows):
    raw = b"".join(b"\x00" + row for row in rows)  # filter 0 on every row
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def stored_rows(data):
    """The rows of a PNG written by this script (8-bit RGBA, filter 0 throughout)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, header = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert header == (WIDTH, HEIGHT, 8, 6, 0, 0, 0), f"unexpected header {header}"
    raw = zlib.decompress(idat)
    stride = 1 + WIDTH * 4
    lines = [raw[i:i + stride] for i in range(0, len(raw), stride)]
    assert all(line[0] == 0 for line in lines), "a row uses a filter this script never writes"
    return [line[1:] for line in lines]


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], "rb") as f:
            same = stored_rows(f.read()) == atlas_rows()
        if not same:
            print(f"{argv[2]} differs from what {os.path.basename(argv[0])} draws; run it again", file=sys.stderr)
        return 0 if same else 1
    out = argv[1] if len(argv) == 2 else os.path.join(here, "beacons.png")
    with open(out, "wb") as f:
        f.write(png_bytes(atlas_rows()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

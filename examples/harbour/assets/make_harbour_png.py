#!/usr/bin/env python3
"""Draws the harbour's tileset image, harbour.png: 8 x 2 tiles of 64 x 64 pixels, left to right
and top to bottom, on a transparent background. Each tile stands on the 64 x 32 diamond of its
cell, which fills its bottom half (top vertex at (32, 32), bottom vertex at (32, 64)): the map
editor draws a taller tile with its bottom on the cell's bottom, so what rises above the ground
(a wall, a tree, the keeper) is drawn in the upper half.

    0 grass       1 sand        2 cobbles     3 planks of the quay
    4-7 water, the four frames of its ripple
    8 a house's whitewashed walls           9 its red roof, drawn a layer above
    10 a tree's crown, drawn a layer above  11 the tree's trunk
    12 a crate                              13 the harbour keeper
    14 the cursor                           15 a lamp post

    make_harbour_png.py [OUT.png]        writes the image (default: harbour.png beside this script)
    make_harbour_png.py --check PNG      exits 1 unless PNG holds exactly the pixels drawn here

Only the standard library: zlib and struct write the PNG.
"""
import math
import os
import struct
import sys
import zlib

TILE = 64
COLUMNS, ROWS = 8, 2
WIDTH, HEIGHT = COLUMNS * TILE, ROWS * TILE
# The cell's diamond in a tile: centre and half sizes.
CX, CY, HW, HH = 32.0, 48.0, 32.0, 16.0
WALL = 20  # how far a house's walls rise above the ground


def in_diamond(x, y, cy=CY, shrink=0.0):
    return abs(x - CX) / (HW - shrink) + abs(y - cy) / (HH - shrink / 2) <= 1


def noise(x, y, seed):
    """A fixed pseudo-random value in [0, 1) for a pixel, so the image is the same every run."""
    n = (int(x) * 374761393 + int(y) * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n ^ (n >> 16)) / 2 ** 32


class Tile:
    def __init__(self):
        self.px = [[None] * TILE for _ in range(TILE)]  # None is transparent

    def paint(self, test, colour):
        for y in range(TILE):
            for x in range(TILE):
                if test(x + 0.5, y + 0.5):
                    self.px[y][x] = colour(x, y) if callable(colour) else colour


def ground(base, speck, seed, speck_share=0.15):
    t = Tile()
    t.paint(in_diamond, lambda x, y: speck if noise(x, y, seed) < speck_share else base)
    return t


def cobbles():
    t = ground((128, 120, 110), (150, 142, 130), 3, 0.0)
    # Joints between the stones, along both of the grid's axes.
    def joint(x, y):
        u, v = (x - CX) / HW + (y - CY) / HH, (y - CY) / HH - (x - CX) / HW
        return in_diamond(x, y) and (abs((u * 3) % 1) < 0.08 or abs((v * 3) % 1) < 0.08)
    t.paint(joint, (92, 86, 80))
    return t


def planks():
    t = ground((150, 108, 64), (150, 108, 64), 4, 0.0)
    # Boards running along the grid's x axis, with dark gaps between them.
    t.paint(lambda x, y: in_diamond(x, y) and abs((((y - CY) / HH - (x - CX) / HW) * 4) % 1) < 0.12,
            (96, 66, 38))
    return t


def water(frame):
    t = ground((40, 92, 160), (40, 92, 160), 5, 0.0)
    # Ripples: short light strokes that drift a quarter of their period each frame.
    def ripple(x, y):
        phase = (x * 0.18 + y * 0.55 + frame * math.pi / 2)
        return in_diamond(x, y, shrink=2) and math.sin(phase) > 0.93 and int(y) % 4 == frame % 4
    t.paint(ripple, (150, 200, 240))
    return t


def box(t, scale, rise, light, shade, lid):
    """A box on the cell's centre, its base the cell's diamond times `scale`, `rise` pixels high:
    the left face lit, the right face in shade, and its lid."""
    hw, hh = HW * scale, HH * scale

    def lower(x):  # the base's lower edge under x
        return CY + hh - abs(x - CX) * hh / hw

    def face(x, y):
        return abs(x - CX) <= hw and lower(x) - rise <= y <= lower(x)

    t.paint(lambda x, y: face(x, y) and x < CX, light)
    t.paint(lambda x, y: face(x, y) and x >= CX, shade)
    t.paint(lambda x, y: abs(x - CX) / hw + abs(y - (CY - rise)) / hh <= 1, lid)
    return lower


def walls():
    t = Tile()
    lower = box(t, 1.0, WALL, (236, 232, 220), (196, 190, 178), (210, 206, 196))
    # A door on the left face and a window on the right.
    t.paint(lambda x, y: 12 <= x < 20 and lower(x) - 14 <= y < lower(x) - 1, (110, 70, 40))
    t.paint(lambda x, y: 42 <= x < 50 and lower(x) - 15 <= y < lower(x) - 8, (70, 110, 150))
    return t


def roof():
    t = Tile()
    top = CY - WALL
    apex = (CX, 2.0)
    # A hipped roof: four faces from the top face's corners (grown a little, for the eaves) to
    # the apex; the two faces toward the viewer are the ones seen.
    left, bottom, right = (-2.0, top), (CX, top + HH + 3), (2 * HW + 2, top)

    def inside(p, a, b, c):
        def side(p, q, r):
            return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
        d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    t.paint(lambda x, y: inside((x, y), apex, left, bottom), (184, 64, 48))
    t.paint(lambda x, y: inside((x, y), apex, bottom, right), (142, 44, 36))
    # Rows of tiles: darker lines across both faces.
    t.paint(lambda x, y: t.px[int(y)][int(x)] is not None and int(y) % 6 == 0, (110, 36, 30))
    return t


def crown():
    t = Tile()
    blobs = [(32, 18, 15), (22, 24, 11), (42, 24, 11), (32, 28, 12)]
    t.paint(lambda x, y: any(math.hypot(x - bx, y - by) <= r for bx, by, r in blobs),
            lambda x, y: (46, 120, 52) if noise(x, y, 10) < 0.7 else (70, 150, 70))
    # The crown's shaded underside.
    t.paint(lambda x, y: t.px[int(y)][int(x)] is not None and y > 34, (34, 92, 42))
    return t


def trunk():
    t = Tile()
    t.paint(lambda x, y: ((x - CX) / 12) ** 2 + ((y - CY) / 4) ** 2 <= 1, (30, 60, 30))  # its shadow
    t.paint(lambda x, y: 29 <= x < 36 and 30 <= y < 49, lambda x, y: (104, 70, 40) if x < 32 else (80, 52, 30))
    return t


def crate():
    t = Tile()
    box(t, 0.4, 12, (200, 160, 100), (150, 108, 60), (222, 190, 130))
    return t


def keeper():
    t = Tile()
    t.paint(lambda x, y: ((x - CX) / 9) ** 2 + ((y - CY) / 3) ** 2 <= 1, (30, 40, 50))  # shadow
    t.paint(lambda x, y: 27 <= x < 38 and 30 <= y < 47, (30, 70, 140))                    # coat
    t.paint(lambda x, y: 28 <= x < 31 and 44 <= y < 49 or 34 <= x < 37 and 44 <= y < 49, (40, 30, 30))
    t.paint(lambda x, y: math.hypot(x - 32.5, y - 25) <= 5, (240, 200, 160))             # head
    t.paint(lambda x, y: 26 <= x < 39 and 19 <= y < 22, (200, 40, 40))                    # red cap
    return t


def cursor():
    t = Tile()
    t.paint(lambda x, y: in_diamond(x, y) and not in_diamond(x, y, shrink=4), (255, 220, 60))
    return t


def lamp():
    t = Tile()
    t.paint(lambda x, y: 31 <= x < 34 and 14 <= y < 49, (50, 50, 60))
    t.paint(lambda x, y: math.hypot(x - 32.5, y - 11) <= 4.5, (255, 220, 120))
    return t


def tiles():
    return [ground((86, 150, 70), (110, 170, 80), 1), ground((220, 200, 140), (200, 180, 120), 2),
            cobbles(), planks(), water(0), water(1), water(2), water(3),
            walls(), roof(), crown(), trunk(), crate(), keeper(), cursor(), lamp()]


def image_rows():
    drawn = tiles()
    rows = []
    for row in range(ROWS):
        for y in range(TILE):
            line = bytearray()
            for column in range(COLUMNS):
                for colour in drawn[row * COLUMNS + column].px[y]:
                    line += bytes((0, 0, 0, 0)) if colour is None else bytes((*colour, 255))
            rows.append(bytes(line))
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
            same = stored_rows(f.read()) == image_rows()
        if not same:
            print(f"{argv[2]} differs from what {os.path.basename(argv[0])} draws; run it again", file=sys.stderr)
        return 0 if same else 1
    out = argv[1] if len(argv) == 2 else os.path.join(here, "harbour.png")
    with open(out, "wb") as f:
        f.write(png_bytes(image_rows()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

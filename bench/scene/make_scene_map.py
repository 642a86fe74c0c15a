#!/usr/bin/env python3
"""Writes the bench scene's town, a 64 x 64 isometric map in Tiled's TMX format, beside the
harbour example's tileset (harbour.tsx and harbour.png, which it copies): a sea along the south
with a quay and a canal through the town, cobbled streets, hills of one and two levels, and 500
tile objects (houses, trees, lamps, crates) in the layer the game's walker stands in, with the
houses' roofs and the trees' crowns in a layer above. The water is the tileset's animated tile.

    make_scene_map.py OUT_DIR      writes OUT_DIR/scene.tmx, harbour.tsx and harbour.png

The same map every run (a fixed seed); only the standard library.
"""
import os
import random
import shutil
import sys

SIZE = 64
OBJECTS = 500
HERE = os.path.dirname(os.path.abspath(__file__))
TILESET_DIR = os.path.join(HERE, "..", "..", "examples", "harbour", "assets")

# Global ids in harbour.tsx (first gid 1): the tile's id + 1.
GRASS, SAND, COBBLES, PLANKS, WATER = 1, 2, 3, 4, 5
WALLS, ROOF, CROWN, TRUNK, CRATE, LAMP = 9, 10, 11, 12, 13, 16
# Two more tilesets on the same image, whose grass stands one and two levels up.
HILL_FIRST_GID, HIGH_HILL_FIRST_GID = 17, 33
HILL, HIGH_HILL = HILL_FIRST_GID + GRASS - 1, HIGH_HILL_FIRST_GID + GRASS - 1

# The square the walker starts on stays open, in the middle of the view the game opens on.
PLAZA = range(32, 38), range(31, 36)


def ground_of(x, y):
    if y >= 54:
        return WATER  # the sea
    if y in (52, 53):
        return PLANKS  # the quay
    if y in (50, 51):
        return SAND
    if x in (28, 29):
        return PLANKS if y % 12 == 6 else WATER  # the canal, with its bridges
    if 40 <= x <= 45 and 8 <= y <= 13:
        return WATER  # a pond
    if x in PLAZA[0] and y in PLAZA[1]:
        return COBBLES
    if x % 9 == 4 or y % 9 == 4:
        return COBBLES  # the streets
    return GRASS


def hill_of(x, y):
    """Hills in the town's north-west and east: 0, 1 or 2 levels, in rings."""
    for cx, cy, r in ((10, 12, 7), (54, 28, 6), (16, 38, 5)):
        d = max(abs(x - cx), abs(y - cy))
        if d <= r // 2:
            return 2
        if d <= r:
            return 1
    return 0


def build():
    ground = [[ground_of(x, y) for x in range(SIZE)] for y in range(SIZE)]
    roofs = [[0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if ground[y][x] == GRASS:
                level = hill_of(x, y)
                if level:
                    ground[y][x] = HILL if level == 1 else HIGH_HILL

    rng = random.Random(25)
    free = [(x, y) for y in range(SIZE) for x in range(SIZE) if ground[y][x] in (GRASS, PLANKS, SAND)
            and not (x in PLAZA[0] and y in PLAZA[1]) and not (x in (28, 29))]
    rng.shuffle(free)
    objects = []
    for x, y in free[:OBJECTS]:
        if ground[y][x] == PLANKS:
            name, gid = "crate", CRATE
        elif ground[y][x] == SAND:
            name, gid = "lamp", LAMP
        else:
            name, gid = rng.choice((("house", WALLS), ("house", WALLS), ("tree", TRUNK), ("lamp", LAMP)))
        if gid == WALLS:
            roofs[y][x] = ROOF
        elif gid == TRUNK:
            roofs[y][x] = CROWN
        objects.append((name, gid, x, y))
    assert len(objects) == OBJECTS
    return ground, roofs, objects


def csv(rows):
    return ",\n".join(",".join(str(v) for v in row) for row in rows)


def elevated_tileset(name, first_gid, level):
    return (f' <tileset firstgid="{first_gid}" name="{name}" tilewidth="64" tileheight="64" tilecount="16" columns="8">\n'
            f'  <image source="harbour.png" width="512" height="128"/>\n'
            f'  <tile id="{GRASS - 1}">\n'
            f'   <properties>\n'
            f'    <property name="elevation" type="int" value="{level}"/>\n'
            f'   </properties>\n'
            f'  </tile>\n'
            f' </tileset>\n')


def tmx(ground, roofs, objects):
    # A tile object stands with its bottom on its cell's bottom vertex: (x + 1, y + 1) tile
    # heights along the map's axes.
    placed = "\n".join(
        f'  <object id="{i + 1}" name="{name}" gid="{gid}" x="{(x + 1) * 32}" y="{(y + 1) * 32}" width="64" height="64"/>'
        for i, (name, gid, x, y) in enumerate(objects))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down" width="{SIZE}" '
        f'height="{SIZE}" tilewidth="64" tileheight="32" infinite="0" nextlayerid="4" nextobjectid="{OBJECTS + 1}">\n'
        ' <tileset firstgid="1" source="harbour.tsx"/>\n'
        + elevated_tileset("hill", HILL_FIRST_GID, 1)
        + elevated_tileset("high hill", HIGH_HILL_FIRST_GID, 2)
        + f' <layer id="1" name="ground" width="{SIZE}" height="{SIZE}">\n  <data encoding="csv">\n{csv(ground)}\n</data>\n </layer>\n'
        ' <objectgroup id="2" name="town">\n'
        '  <properties>\n   <property name="items" type="bool" value="true"/>\n  </properties>\n'
        f'{placed}\n'
        ' </objectgroup>\n'
        f' <layer id="3" name="roofs" width="{SIZE}" height="{SIZE}">\n  <data encoding="csv">\n{csv(roofs)}\n</data>\n </layer>\n'
        '</map>\n')


def write_atomically(path, text):
    with open(path + ".new", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".new", path)


def main(argv):
    if len(argv) != 2:
        print(f"usage: {os.path.basename(argv[0])} OUT_DIR", file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name in ("harbour.tsx", "harbour.png"):
        shutil.copyfile(os.path.join(TILESET_DIR, name), os.path.join(out, name))
    write_atomically(os.path.join(out, "scene.tmx"), tmx(*build()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

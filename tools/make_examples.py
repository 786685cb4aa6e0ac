#!/usr/bin/env python3
"""Writes the sample maps in examples/: a house, a maze and a tower with heights.

Map coordinates: x and y relative to the canvas centre (320, 240), z the height; the editor's
own walls lie at height -10.
"""
import os
import random

FLOOR = -10


def number(v):
    return (" " if v >= 0 else "-") + str(abs(v))


def write(name, walls):
    path = os.path.join(os.path.dirname(__file__), "..", "examples", name)
    with open(path, "wb") as f:
        f.write(b"3D Map File v1.2\r\n")
        for w in walls:
            f.write((",".join(number(v) for v in w) + "\r\n").encode())


def loop(points, z1=FLOOR, z2=None):
    z2 = z1 if z2 is None else z2
    return [(x1, y1, z1, x2, y2, z2)
            for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1])]


def house():
    walls = loop([(-150, -100), (150, -100), (150, 100), (-150, 100)])
    walls += [(-30, -100, FLOOR, -30, 100, FLOOR), (-30, 0, FLOOR, 150, 0, FLOOR)]
    eaves = 60
    corners = [(-150, -100), (150, -100), (150, 100), (-150, 100)]
    walls += loop(corners, eaves)
    walls += [(x, y, FLOOR, x, y, eaves) for x, y in corners]
    ridge = 130
    walls += [(-150, 0, ridge, 150, 0, ridge)]
    walls += [(x, y, eaves, x // abs(x) * 150, 0, ridge) for x, y in corners]
    return walls


def maze(columns=10, rows=8, cell=40):
    rng = random.Random(1992)
    seen = {(0, 0)}
    stack = [(0, 0)]
    open_edges = set()
    while stack:
        c, r = stack[-1]
        around = [(c + dc, r + dr) for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1))
                  if 0 <= c + dc < columns and 0 <= r + dr < rows and (c + dc, r + dr) not in seen]
        if not around:
            stack.pop()
            continue
        nxt = rng.choice(around)
        open_edges.add(frozenset(((c, r), nxt)))
        seen.add(nxt)
        stack.append(nxt)
    left, top = -columns * cell // 2, -rows * cell // 2
    walls = []
    for c in range(columns):
        for r in range(rows):
            x, y = left + c * cell, top + r * cell
            if r == 0 and c != 0:
                walls.append((x, y, FLOOR, x + cell, y, FLOOR))
            if c == 0:
                walls.append((x, y, FLOOR, x, y + cell, FLOOR))
            if c + 1 == columns or frozenset(((c, r), (c + 1, r))) not in open_edges:
                if not (c + 1 == columns and r + 1 == rows):
                    walls.append((x + cell, y, FLOOR, x + cell, y + cell, FLOOR))
            if r + 1 == rows or frozenset(((c, r), (c, r + 1))) not in open_edges:
                walls.append((x, y + cell, FLOOR, x + cell, y + cell, FLOOR))
    return walls


def tower():
    levels = [(FLOOR, 90), (70, 70), (150, 50), (230, 30)]
    signs = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
    walls = loop([(-200, -200), (200, -200), (200, 200), (-200, 200)])
    for (z, half), (z_next, half_next) in zip(levels, levels[1:]):
        walls += loop([(sx * half, sy * half) for sx, sy in signs], z)
        walls += [(sx * half, sy * half, z, sx * half_next, sy * half_next, z_next)
                  for sx, sy in signs]
    z, half = levels[-1]
    walls += loop([(sx * half, sy * half) for sx, sy in signs], z)
    walls += [(sx * half, sy * half, z, 0, 0, 330) for sx, sy in signs]
    return walls


if __name__ == "__main__":
    write("HOUSE.M3D", house())
    write("MAZE.M3D", maze())
    write("TOWER.M3D", tower())

#!/usr/bin/env python3
"""Draws Korvane's application icon: the cube of the tool window's 3D button, solid and shaded.

The cube is the 3D button's shape from resources/3D.BGF (a front square and the same square set
back up and to the right, their corners joined) in the colours of platform/palette.h: a white
top, a light-blue front and a blue side inside black edges, and nothing (fully transparent)
outside it, so that it reads on light and dark panels alike. Each small size is drawn by hand
from a table of whole-pixel corners with 1-pixel lines, so the diagonals stay 45-degree steps and
the cube stays a cube at 16 pixels; the larger sizes are the 24- and 32-pixel drawings with each
pixel made 2, 4 or 8 pixels square, crisp pixel art like the program's own. Writes
desktop/icons/hicolor/SIZExSIZE/apps/korvane.png for the desktop (and the web page) and
resources/KORVANE.BMP (64 x 64 with its alpha channel, for the window), and checks that the
shape drawn at the bitmap's own size gives back the bitmap. With a folder as argument it writes
there instead (the tests compare that with the committed files). Python's standard library only.
"""
import os
import re
import struct
import sys
import zlib

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
WINDOW_ICON_SIZE = 64
BLACK, BLUE, LIGHT_BLUE, WHITE = 0, 1, 9, 15
CLEAR = None  # a transparent pixel

# The hand-drawn sizes: the front square's side and the depth of the back square's offset, both
# in whole pixels, and the margin left clear around the cube. The depth keeps the button's
# proportion (5 to 12) as closely as whole pixels allow.
DRAWN = {16: (9, 4, 1), 22: (13, 6, 1), 24: (15, 6, 1), 32: (20, 9, 1)}
# The larger sizes: which drawing, and by how much each of its pixels is enlarged.
ENLARGED = {48: (24, 2), 64: (32, 2), 128: (32, 4), 256: (32, 8)}


def palette():
    text = open(os.path.join(TOP, "platform", "palette.h")).read()
    body = text[text.index("kPaletteRgb[16]"):]
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{6})", body)[:16]]
    assert len(values) == 16, "palette.h: expected 16 colours"
    return [((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in values]


def read_bitmap(path):
    """The set of (column, row) pixels that are 1 in a "W,H" text bitmap."""
    lines = open(path).read().split("\n")
    width, height = (int(v) for v in re.split(r"[,\s]+", lines[0].strip()))
    ones = set()
    for r, line in enumerate(lines[1:height + 1]):
        for c, ch in enumerate(line[:width]):
            if ch == "1":
                ones.add((c, r))
    return ones


def cube_shape(ones):
    """Front side and depth of the cube: the back square starts `depth` right of the front."""
    x0 = min(c for c, _ in ones)
    x1 = max(c for c, _ in ones)
    y0 = min(r for _, r in ones)
    back_left = min(c for c, r in ones if r == y0)
    depth = back_left - x0
    return x1 - x0 - depth, depth, (x0, y0)


def corners(left, top, side, depth):
    """The front square's corners (top left, top right, bottom right, bottom left) and the back's."""
    front = [(left, top + depth), (left + side, top + depth),
             (left + side, top + depth + side), (left, top + depth + side)]
    back = [(x + depth, y - depth) for x, y in front]
    return front, back


def cube_edges(left, top, side, depth):
    """The 12 edges as pairs of corner points."""
    front, back = corners(left, top, side, depth)
    edges = []
    for i in range(4):
        edges.append((front[i], front[(i + 1) % 4]))
        edges.append((back[i], back[(i + 1) % 4]))
        edges.append((front[i], back[i]))
    return edges


def stroke(pixels, a, b, colour):
    """A 1-pixel line from a to b, straight or at 45 degrees, as the bitmap's lines are."""
    (ax, ay), (bx, by) = a, b
    steps = max(abs(bx - ax), abs(by - ay), 1)
    for k in range(steps + 1):
        pixels[ay + (by - ay) * k // steps][ax + (bx - ax) * k // steps] = colour


def fill(pixels, x, y, colour):
    """Paints the clear pixels 4-connected to (x, y); a face that leaks to the border is a fault."""
    n = len(pixels)
    todo = [(x, y)]
    while todo:
        x, y = todo.pop()
        if pixels[y][x] is not CLEAR:
            continue
        assert 0 < x < n - 1 and 0 < y < n - 1, "a face of the icon is not closed"
        pixels[y][x] = colour
        todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]


def draw_cube(size):
    """Rows of colour numbers (CLEAR outside the cube) for one of the hand-drawn sizes: the nine
    edges that show, then each face filled from a point inside it."""
    side, depth, margin = DRAWN[size]
    span = side + depth
    assert span + 1 + 2 * margin <= size
    left = top = margin + (size - 2 * margin - span - 1) // 2
    pixels = [[CLEAR] * size for _ in range(size)]
    front, back = corners(left, top, side, depth)
    for a, b in [(front[i], front[(i + 1) % 4]) for i in range(4)] + [
            (back[0], back[1]), (back[1], back[2]),
            (front[0], back[0]), (front[1], back[1]), (front[2], back[2])]:
        stroke(pixels, a, b, BLACK)
    fill(pixels, left + side // 2, top + depth + side // 2, LIGHT_BLUE)      # front
    fill(pixels, left + (side + depth) // 2, top + depth // 2, WHITE)        # top
    fill(pixels, left + side + depth // 2, top + depth + side // 2, BLUE)    # side
    return pixels


def draw_icon(size):
    if size in DRAWN:
        return draw_cube(size)
    drawing, pen = ENLARGED[size]
    assert drawing * pen == size
    return [[c for c in row for _ in range(pen)] for row in draw_cube(drawing) for _ in range(pen)]


def check_shape(ones, side, depth, origin):
    size = 40
    pixels = [[None] * size for _ in range(size)]
    for a, b in cube_edges(origin[0], origin[1], side, depth):
        stroke(pixels, a, b, BLACK)
    drawn = {(x, y) for y in range(size) for x in range(size) if pixels[y][x] is not None}
    assert drawn == ones, "3D.BGF is not the cube this script draws; the icon would differ"


def rgba(colour, rgb):
    return bytes((0, 0, 0, 0)) if colour is CLEAR else bytes(rgb[colour] + (255,))


def png(pixels, rgb):
    """8-bit RGBA, every row with filter 0."""
    size = len(pixels)
    raw = b"".join(b"\0" + b"".join(rgba(c, rgb) for c in row) for row in pixels)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(pixels, rgb):
    """32-bit with an alpha channel (a BITMAPV4HEADER with its four masks), bottom-up rows: the
    form SDL_LoadBMP reads with its transparency."""
    size = len(pixels)
    rows = b""
    for row in reversed(pixels):
        for c in row:
            r, g, b, a = rgba(c, rgb)
            rows += bytes((b, g, r, a))
    info = struct.pack("<IiiHHIIiiIIIIII", 108, size, size, 1, 32, 3, len(rows), 2835, 2835, 0, 0,
                       0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info += struct.pack("<I", 0x73524742) + bytes(36) + bytes(12)  # sRGB, no end points or gamma
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else TOP
    rgb = palette()
    ones = read_bitmap(os.path.join(TOP, "resources", "3D.BGF"))
    side, depth, origin = cube_shape(ones)
    check_shape(ones, side, depth, origin)
    for size in SIZES:
        name = "%dx%d" % (size, size)
        write(os.path.join(out, "desktop", "icons", "hicolor", name, "apps", "korvane.png"),
              png(draw_icon(size), rgb))
    write(os.path.join(out, "resources", "KORVANE.BMP"), bmp(draw_icon(WINDOW_ICON_SIZE), rgb))


if __name__ == "__main__":
    main()

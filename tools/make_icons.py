#!/usr/bin/env python3
"""Draws Korvane's application icon: the tool window's raised 3D button with its cube.

The cube's shape is read from resources/3D.BGF (a front square and the same square set back up
and to the right, their corners joined) and the colours from platform/palette.h; the icon is
drawn afresh with 1-pixel lines at each size below 64 and scaled up by whole pixels from 32 at
64 and above, so every size stays crisp pixel art. Writes
desktop/icons/hicolor/SIZExSIZE/apps/korvane.png for the desktop and resources/KORVANE.BMP
(64 x 64, for the window) and checks that the shape drawn at its own size gives back the bitmap.
With a folder as argument it writes there instead (the tests compare that with the committed
files). Python's standard library only.
"""
import os
import re
import struct
import sys
import zlib

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
WINDOW_ICON_SIZE = 64
BLACK, DARK_GREY, LIGHT_GREY, WHITE = 0, 8, 7, 15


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


def cube_edges(left, top, side, depth):
    """The 12 edges as pairs of corner points."""
    front = [(left, top + depth), (left + side, top + depth),
             (left + side, top + depth + side), (left, top + depth + side)]
    back = [(x + depth, y - depth) for x, y in front]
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


def draw_icon(size, side, depth):
    """Rows of colour numbers: the raised button filling the square, the cube in its middle.

    Sizes of 64 and up are the 32-pixel icon with each pixel made pen x pen, as the program's
    own 1-pixel lines would look on a bigger screen.
    """
    pen = max(1, size // 32)
    n = size // pen
    w = n - 1
    pixels = [[LIGHT_GREY] * n for _ in range(n)]
    # As DrawButtonRaised draws: black outline, dark-grey shadow inside it, white top and left.
    for i in range(n):
        pixels[0][i] = pixels[w][i] = pixels[i][0] = pixels[i][w] = BLACK
    for i in range(w):
        pixels[w - 1][i] = DARK_GREY
        pixels[i + 1][w - 1] = DARK_GREY
        pixels[i][0] = pixels[0][i] = WHITE
    # The cube in the bitmap's proportions, 17 of 32 pixels across, centred on the face.
    span = int(n * (side + depth) / 32 + 0.5)
    cube_side = round(span * side / (side + depth))
    at = 1 + (n - 3 - span) // 2
    for a, b in cube_edges(at, at, cube_side, span - cube_side):
        stroke(pixels, a, b, BLACK)
    return [[c for c in row for _ in range(pen)] for row in pixels for _ in range(pen)]


def check_shape(ones, side, depth, origin):
    size = 40
    pixels = [[None] * size for _ in range(size)]
    for a, b in cube_edges(origin[0], origin[1], side, depth):
        stroke(pixels, a, b, BLACK)
    drawn = {(x, y) for y in range(size) for x in range(size) if pixels[y][x] is not None}
    assert drawn == ones, "3D.BGF is not the cube this script draws; the icon would differ"


def png(pixels, rgb):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for c in row for v in rgb[c]) for row in pixels)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(pixels, rgb):
    """24-bit, bottom-up rows padded to 4 bytes: the form SDL_LoadBMP reads."""
    size = len(pixels)
    stride = (size * 3 + 3) // 4 * 4
    rows = b""
    for row in reversed(pixels):
        line = b"".join(bytes((rgb[c][2], rgb[c][1], rgb[c][0])) for c in row)
        rows += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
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
              png(draw_icon(size, side, depth), rgb))
    write(os.path.join(out, "resources", "KORVANE.BMP"),
          bmp(draw_icon(WINDOW_ICON_SIZE, side, depth), rgb))


if __name__ == "__main__":
    main()

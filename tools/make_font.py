#!/usr/bin/env python3
"""Korvane's vector font: the stroke table below, written out as resources/FONT14.FON and FONT.WTH.

Each entry is (advance, strokes). Strokes are polylines of x,y points in font units, separated by
"|"; x grows to the right from the character's origin, y grows upwards from the baseline. A stroke
of a single point is a dot. Every glyph starts at its origin and ends at the next one, so the
advance written to FONT.WTH is exactly the glyph's pen advance.

Metrics: capitals and digits 5 units tall, lower case x-height 3, ascenders 5 (the dots of i
and j reach 6), descenders 2, brackets from -1 to 6. The ink spans x 0 .. advance - 1 at most: one
unit (a blank pixel column at size 8) separates it from the next character; captions must fit the
45-pixel Save button at size 8, so there is no room for more.

Usage: tools/make_font.py [resource folder]   (default: resources/ beside this folder)
"""
import os
import sys

GLYPHS = {
    " ": (3, ""),
    "!": (2, "0,5 0,3 | 0,1 0,0"),
    '"': (3, "0,5 0,3 | 2,5 2,3"),
    "#": (5, "1,0 1,4 | 3,0 3,4 | 0,1 4,1 | 0,3 4,3"),
    "$": (5, "4,4 1,4 0,3 4,2 3,1 0,1 | 2,5 2,0"),
    "%": (5, "0,0 4,5 | 0,5 1,5 1,4 0,4 0,5 | 3,1 4,1 4,0 3,0 3,1"),
    "&": (5, "4,0 1,4 2,5 3,4 0,1 1,0 2,0 4,2"),
    "'": (2, "0,5 0,3"),
    "(": (3, "2,6 0,4 0,1 2,-1"),
    ")": (3, "0,6 2,4 2,1 0,-1"),
    "*": (5, "1,4 3,2 | 1,2 3,4 | 0,3 4,3"),
    "+": (5, "0,2 4,2 | 2,0 2,4"),
    ",": (2, "1,0 0,0 0,1 1,1 1,0 0,-1"),
    "-": (4, "0,2 3,2"),
    ".": (2, "0,0 1,0 1,1 0,1 0,0"),
    "/": (4, "0,0 3,5"),
    "0": (4, "1,0 0,1 0,4 1,5 2,5 3,4 3,1 2,0 1,0 | 0,1 3,4"),
    "1": (3, "0,4 1,5 1,0 | 0,0 2,0"),
    "2": (4, "0,4 1,5 2,5 3,4 3,3 0,0 3,0"),
    "3": (4, "0,5 3,5 1,3 2,3 3,2 3,1 2,0 1,0 0,1"),
    "4": (4, "2,0 2,5 0,2 3,2"),
    "5": (4, "3,5 0,5 0,3 2,3 3,2 3,1 2,0 0,0"),
    "6": (4, "3,5 1,5 0,4 0,1 1,0 2,0 3,1 3,2 2,3 0,3"),
    "7": (4, "0,5 3,5 3,4 1,2 1,0"),
    "8": (4, "1,3 0,4 1,5 2,5 3,4 2,3 1,3 0,2 0,1 1,0 2,0 3,1 3,2 2,3"),
    "9": (4, "0,0 2,0 3,1 3,4 2,5 1,5 0,4 0,3 1,2 3,2"),
    ":": (2, "0,0 1,0 1,1 0,1 0,0 | 0,3 1,3 1,4 0,4 0,3"),
    ";": (2, "0,3 1,3 1,4 0,4 0,3 | 1,0 0,0 0,1 1,1 1,0 0,-1"),
    "<": (3, "2,4 0,2 2,0"),
    "=": (4, "0,1 3,1 | 0,3 3,3"),
    ">": (3, "0,4 2,2 0,0"),
    "?": (4, "0,4 1,5 2,5 3,4 3,3 2,2 | 2,1 2,0"),
    "@": (5, "3,1 3,3 1,3 1,1 4,1 4,4 3,5 1,5 0,4 0,1 1,0 4,0"),
    "A": (5, "0,0 0,3 2,5 4,3 4,0 | 0,2 4,2"),
    "B": (5, "0,3 3,3 4,2 4,1 3,0 0,0 0,5 3,5 4,4 3,3"),
    "C": (5, "4,4 3,5 1,5 0,4 0,1 1,0 3,0 4,1"),
    "D": (5, "0,0 0,5 3,5 4,4 4,1 3,0 0,0"),
    "E": (5, "4,5 0,5 0,0 4,0 | 0,3 3,3"),
    "F": (5, "4,5 0,5 0,0 | 0,3 3,3"),
    "G": (5, "4,4 3,5 1,5 0,4 0,1 1,0 3,0 4,1 4,2 2,2"),
    "H": (5, "0,0 0,5 | 4,0 4,5 | 0,3 4,3"),
    "I": (3, "0,5 2,5 | 1,5 1,0 | 0,0 2,0"),
    "J": (5, "4,5 4,1 3,0 1,0 0,1"),
    "K": (5, "0,0 0,5 | 4,5 0,1 | 1,2 4,0"),
    "L": (5, "0,5 0,0 4,0"),
    "M": (5, "0,0 0,5 2,3 4,5 4,0"),
    "N": (5, "0,0 0,5 4,0 4,5"),
    "O": (5, "1,0 0,1 0,4 1,5 3,5 4,4 4,1 3,0 1,0"),
    "P": (5, "0,0 0,5 3,5 4,4 4,3 3,2 0,2"),
    "Q": (5, "1,0 0,1 0,4 1,5 3,5 4,4 4,1 3,0 1,0 | 2,2 4,0"),
    "R": (5, "0,0 0,5 3,5 4,4 4,3 3,2 0,2 | 2,2 4,0"),
    "S": (5, "4,4 3,5 1,5 0,4 1,3 3,3 4,2 4,1 3,0 1,0 0,1"),
    "T": (5, "0,5 4,5 | 2,5 2,0"),
    "U": (5, "0,5 0,1 1,0 3,0 4,1 4,5"),
    "V": (5, "0,5 0,2 2,0 4,2 4,5"),
    "W": (5, "0,5 0,0 2,2 4,0 4,5"),
    "X": (5, "0,0 0,1 4,4 4,5 | 0,5 0,4 4,1 4,0"),
    "Y": (5, "0,5 0,4 2,2 4,4 4,5 | 2,2 2,0"),
    "Z": (5, "0,5 4,5 4,4 0,0 4,0"),
    "[": (3, "2,6 0,6 0,-1 2,-1"),
    "\\": (4, "0,5 3,0"),
    "]": (3, "0,6 2,6 2,-1 0,-1"),
    "^": (5, "0,3 2,5 4,3"),
    "_": (5, "0,0 4,0"),
    "`": (2, "0,5 1,4"),
    "a": (4, "0,3 2,3 3,2 3,0 1,0 0,1 1,2 3,2"),
    "b": (4, "0,5 0,0 2,0 3,1 3,2 2,3 0,3"),
    "c": (4, "3,3 1,3 0,2 0,1 1,0 3,0"),
    "d": (4, "3,5 3,0 1,0 0,1 0,2 1,3 3,3"),
    "e": (4, "0,2 3,2 2,3 1,3 0,2 0,1 1,0 3,0"),
    "f": (4, "1,0 1,4 2,5 3,5 | 0,3 2,3"),
    "g": (4, "3,0 1,0 0,1 0,2 1,3 3,3 3,-1 2,-2 0,-2"),
    "h": (4, "0,5 0,0 | 0,3 2,3 3,2 3,0"),
    "i": (2, "0,0 0,3 | 0,5 0,6"),
    "j": (2, "1,3 1,-1 0,-2 | 1,5 1,6"),
    "k": (4, "0,0 0,5 | 0,1 2,3 | 1,2 3,0"),
    "l": (2, "0,5 0,1 1,0"),
    "m": (5, "0,0 0,3 1,3 2,2 3,3 4,2 4,0 | 2,2 2,0"),
    "n": (4, "0,0 0,3 2,3 3,2 3,0"),
    "o": (4, "1,0 0,1 0,2 1,3 2,3 3,2 3,1 2,0 1,0"),
    "p": (4, "0,-2 0,3 2,3 3,2 3,1 2,0 0,0"),
    "q": (4, "3,-2 3,3 1,3 0,2 0,1 1,0 3,0"),
    "r": (3, "0,0 0,3 | 0,2 1,3 2,3"),
    "s": (4, "3,3 1,3 0,2 3,1 2,0 0,0"),
    "t": (3, "1,4 1,1 2,0 | 0,3 2,3"),
    "u": (4, "0,3 0,1 1,0 3,0 3,3"),
    "v": (5, "0,3 0,2 2,0 4,2 4,3"),
    "w": (5, "0,3 0,0 2,2 4,0 4,3"),
    "x": (4, "0,0 3,3 | 0,3 3,0"),
    "y": (4, "0,3 0,1 1,0 3,0 | 3,3 3,-1 2,-2 0,-2"),
    "z": (4, "0,3 3,3 0,0 3,0"),
    "{": (3, "2,6 1,5 1,3 0,2 1,1 1,0 2,-1"),
    "|": (2, "0,6 0,-1"),
    "}": (3, "0,6 1,5 1,3 2,2 1,1 1,0 0,-1"),
    "~": (4, "0,2 1,3 2,2 3,3"),
}

# Moves along the eight DRAW directions, by the sign of (dx, dy) with y upwards.
DIRECTIONS = {
    (0, 1): "U", (0, -1): "D", (-1, 0): "L", (1, 0): "R",
    (1, 1): "E", (1, -1): "F", (-1, -1): "G", (-1, 1): "H",
}


def sign(v):
    return (v > 0) - (v < 0)


def move(dx, dy):
    """One relative DRAW move by (dx, dy) font units, y upwards."""
    if dx == 0 or dy == 0 or abs(dx) == abs(dy):
        return DIRECTIONS[(sign(dx), sign(dy))] + str(max(abs(dx), abs(dy)))
    # A relative M: both numbers signed, ";" standing for the comma, DRAW's y pointing down.
    return "M%+d;%+d" % (dx, -dy)


def parse(strokes):
    result = []
    for stroke in strokes.split("|"):
        points = [tuple(int(v) for v in p.split(",")) for p in stroke.split()]
        if points:
            result.append(points)
    return result


def draw_text(advance, strokes):
    """The DRAW text of one glyph: strokes from the origin, ending at (advance, 0)."""
    out = []
    x, y = 0, 0
    for points in parse(strokes):
        sx, sy = points[0]
        if (sx, sy) != (x, y):
            out.append("B" + move(sx - x, sy - y))
        x, y = sx, sy
        if len(points) == 1:
            out.append("U0")  # a dot: a move of no length sets the one pixel
        for px, py in points[1:]:
            out.append(move(px - x, py - y))
            x, y = px, py
    if (x, y) != (advance, 0):
        out.append("B" + move(advance - x, -y))
    return "".join(out)


def check(char, advance, strokes):
    for points in parse(strokes):
        for px, py in points:
            assert 0 <= px <= advance - 1, "%r: x %d outside its advance" % (char, px)
            assert -2 <= py <= 6, "%r: y %d outside -2 .. 6" % (char, py)
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            assert (ax, ay) != (bx, by), "%r: repeated point %d,%d" % (char, ax, ay)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    codes = list(range(32, 127))
    missing = [chr(c) for c in codes if chr(c) not in GLYPHS]
    assert not missing, "no glyph for %r" % missing
    glyph_lines, width_lines = [], []
    for code in codes:
        advance, strokes = GLYPHS[chr(code)]
        check(chr(code), advance, strokes)
        text = draw_text(advance, strokes)
        assert "," not in text and " " not in text
        glyph_lines.append(text)
        width_lines.append(str(advance))
    for name, lines in (("FONT14.FON", glyph_lines), ("FONT.WTH", width_lines)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


if __name__ == "__main__":
    main()

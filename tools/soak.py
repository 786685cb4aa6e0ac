#!/usr/bin/env python3
"""Soak session: a long seeded random script of clicks, drags, typing, saves, loads and 3D views
run through korvane-headless in a fresh folder, checked against a model of the editor.

A run passes when the program ends with status 0 through Escape and a key, stderr carries no
sanitizer report, every map saved is on disk with the walls the model says were saved (each
Sxxxx.M3D byte for byte equal to the Cxxxx.M3D saved right after loading it back), ERROR.LOG holds
only well-formed records, and the beeps in the trace agree with the model.

    tools/soak.py [--events N] [--binary PATH] [--seed N] [--keep] [--timeout SECONDS]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HEADER = "3D Map File v1.2"
MAX_WALLS = 500
WIN_W, WIN_H = 100, 200
CLOCK = "2024-05-06 07:08:09.00"
LOG_DATE, LOG_TIME = "05-06-2024", "07:08:09"
FIELD_WIDTH = 89  # the file-name box

# Widget rectangles relative to the window's top left: x, y, width, height; a widget takes the
# points strictly inside its outline.
BUTTONS = {
    "quit": (80, 5, 14, 15),
    "hide": (60, 5, 15, 15),
    "load": (5, 55, 50, 25),
    "save": (50, 85, 45, 25),
    "new": (5, 85, 40, 25),
    "up": (5, 179, 18, 18),
    "down": (77, 179, 18, 18),
    "view": (60, 55, 35, 25),
}
BUTTON_ORDER = ["quit", "hide", "load", "save", "new", "up", "down", "view"]
NAME_BOX = (5, 30, 89, 20)
LIST_BOX = (5, 115, 89, 58)
CHECK_BOX = (30, 180, 15, 15)
STRIP = (2, 2, 95, 20)  # x + 2 < px < x + 97, y + 2 < py < y + 22

SAFE_STRAY = "abdfghijklmnopqrstuvwxyzABCDFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-+=*/!?#\r\b"
VIEWER_KEYS = list("FBSCVA4682-+=5fbscva") + ["up", "down", "left", "right", "x", "7", " "]
VIEWER_SCANS = {"up": 72, "down": 80, "left": 75, "right": 77}
JUNK_FIRST = "abdfghjkmnqrtuvwxyz"
JUNK_REST = "abdfghjkmnqrtuvwxyz0123456789-_$ "
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                   "runtime error:", "ERROR: ")


def wrap16(v):
    return ((v + 32768) & 0xFFFF) - 32768


def number_text(v):
    return (" %d" % v) if v >= 0 else "%d" % v


def map_line(w):
    x1, y1, z1, x2, y2, z2 = w
    return ",".join(number_text(v) for v in (wrap16(x1 - 320), wrap16(y1 - 240), z1,
                                               wrap16(x2 - 320), wrap16(y2 - 240), z2))


def map_text(walls):
    return HEADER + "\r\n" + "".join(map_line(w) + "\r\n" for w in walls)


def map_file_name(name):
    dot = name.find(".")
    return (name if dot < 0 else name[:dot]) + ".M3D"


def upper_ascii(text):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in text)


def inside(rect, wx, wy, px, py, margin=0):
    x, y, w, h = rect
    return (wx + x + margin < px < wx + x + w - margin and
            wy + y + margin < py < wy + y + h - margin)


def point_in(rng, rect, wx, wy, margin=3):
    x, y, w, h = rect
    return (rng.randint(wx + x + 1 + margin, wx + x + w - 1 - margin),
            rng.randint(wy + y + 1 + margin, wy + y + h - 1 - margin))


class SoakFailure(Exception):
    pass


class Model:
    """What the editor holds after every scripted step, as far as the checks need it."""

    def __init__(self, widths, files):
        self.widths = widths
        self.z1 = [-10] * (MAX_WALLS + 1)
        self.z2 = [-10] * (MAX_WALLS + 1)
        self.xy = [None] * (MAX_WALLS + 1)  # (x1, y1, x2, y2) per slot
        self.next_wall = 1
        self.new_chain = True
        self.start = (0, 0)
        self.last = (0, 0)
        self.snap = False
        self.visible = True
        self.wx, self.wy = 5, 10
        self.name = ""
        self.files = dict(files)  # file name on disk -> walls (canvas coordinates)
        self.spellings = {}  # a name in upper case -> the names on disk that match it
        for fname in self.files:
            self.spellings.setdefault(upper_ascii(fname), set()).add(fname)
        self.saved = {}  # file name -> walls as last saved by the program
        self.saved_at = {}  # file name -> the script line of that save
        self.protected = set()  # files the session must not save again
        self.line = 0  # the script line being modelled, for the messages
        self.missing_loads = 0
        self.closings = 0
        self.full_clicks = 0
        # The file list: the maps found at start, then the listing's two summary lines.
        listed = sorted(files, key=lambda n: (n.lower(), n))
        self.entries = [""]
        for fname in listed:
            entry = fname[: fname.rfind(".")][:8].lower()
            entry = (upper_ascii(entry[0]) + entry[1:]) if entry else ""
            self.entries.append(entry[:8].strip(" "))
        self.entries += ["", ""]
        self.list_count = len(self.entries) - 1
        self.list_top = 1
        self.draw_list()

    def walls(self):
        return [(s[0], s[1], self.z1[i], s[2], s[3], self.z2[i])
                for i, s in enumerate(self.xy[1:self.next_wall], start=1)]

    def draw_list(self):
        if self.list_top + 3 > self.list_count:
            self.list_top = self.list_count - 3
        if self.list_top < 1:
            self.list_top = 1

    def text_width(self, text):
        return sum(self.widths.get(ord(c), 0) for c in text)

    def edit_box(self, keys):
        text = self.name
        if ".M3D" in text:
            text = text[:-4]
        for key in keys:
            if key == "\b":
                text = text[:-1]
            elif key in ("\r", "\x1b"):
                break
            elif len(key) == 1 and 32 <= ord(key) <= 122:
                if 2 * self.text_width(text + key) + self.text_width(key) < FIELD_WIDTH:
                    text += key
        self.name = text

    def box_start_text(self):
        return self.name[:-4] if ".M3D" in self.name else self.name

    def resolve(self, fname):
        if fname in self.files:
            return fname
        # Matched ignoring letter case, the smallest spelling in byte order.
        matches = self.spellings.get(upper_ascii(fname))
        return min(matches) if matches else fname

    def load(self, var):
        fname = map_file_name(var)
        path = self.resolve(fname)
        self.next_wall = 1
        if path in self.files:
            for w in self.files[path][:MAX_WALLS]:
                self.xy[self.next_wall] = (w[0], w[1], w[3], w[4])
                self.z1[self.next_wall], self.z2[self.next_wall] = w[2], w[5]
                self.next_wall += 1
        else:
            self.missing_loads += 1
        self.visible = False
        return fname

    def save(self, var):
        fname = map_file_name(var)
        path = self.resolve(fname)
        if path in self.protected:
            raise AssertionError("the session saves over %s at line %d" % (path, self.line))
        self.files[path] = self.walls()
        self.spellings.setdefault(upper_ascii(path), set()).add(path)
        self.saved[path] = self.files[path]
        self.saved_at[path] = self.line
        return fname

    def place(self, x, y):
        if self.next_wall > MAX_WALLS:
            self.full_clicks += 1
            return
        if self.snap:
            x, y = wrap16(10 * round(x / 10.0)), wrap16(10 * round(y / 10.0))
        slot = self.next_wall
        if self.new_chain:
            self.start = self.last = (x, y)
            self.xy[slot] = (x, y, x, y)
            self.new_chain = False
        elif self.start[0] - 4 < x < self.start[0] + 4 and self.start[1] - 4 < y < self.start[1] + 4:
            self.closings += 1
            self.new_chain = True
            self.xy[slot] = (self.last[0], self.last[1], self.start[0], self.start[1])
        else:
            self.xy[slot] = (self.last[0], self.last[1], x, y)
            self.last = (x, y)
        self.next_wall += 1

    @staticmethod
    def usable(name):
        # Load and Save act on a name of 1 to 7 characters; a name that also passes when counted
        # up to its first "." only is used here only where both counts agree.
        short = 0 < len(name) < 8
        dot = name.find(".")
        base = len(name) if dot < 0 else dot
        return short, short == (1 <= base <= 7)


class Session:
    """Builds the script and keeps the model in step with it."""

    def __init__(self, rng, model):
        self.rng = rng
        self.m = model
        self.lines = []
        self.events = 0
        self.px, self.py = 0, 0
        self.pairs = []  # (S name, C name) file names
        self.protected = model.protected  # the pairs' files: no later save may replace them
        self.pair_no = 0
        self.loaded_from_list = 0
        self.view_count = 0

    # Script primitives.
    def emit(self, line):
        self.lines.append(line)

    def note(self, text):
        self.emit("# " + text)

    def move(self, x, y):
        self.m.line = len(self.lines) + 1
        self.px, self.py = min(max(x, 0), 639), min(max(y, 0), 479)
        self.emit("move %d %d" % (x, y))
        self.events += 1

    def hold(self, n):
        self.emit("hold %d" % n)

    def press(self, button):
        self.emit("press " + button)
        self.events += 1

    def release(self, button):
        self.emit("release " + button)
        self.events += 1

    def keys(self, keys):
        """keys: one-character texts, or ("scan", N) for an extended key."""
        text = ""
        for key in keys:
            if isinstance(key, tuple):
                if text:
                    self.emit("key " + text)
                    text = ""
                self.emit("scan %d" % key[1])
            else:
                text += {"\x1b": "\\e", "\r": "\\r", "\b": "\\b", " ": "\\s",
                         "\\": "\\\\"}.get(key, key)
            self.events += 1
        if text:
            self.emit("key " + text)

    def turn_polls(self):
        # A main-loop turn polls twice with the window hidden (the sample and the key); with it
        # shown the button scan reads the pointer once per button as well.
        return 1 + len(BUTTON_ORDER) + 1 if self.m.visible else 2

    def click(self, x, y, settle=None):
        # The press lasts longer than a turn, so that the turn's sample sees it; the settle
        # lets that turn (its button scan, a modal step) end before the pointer moves on.
        turn = self.turn_polls()
        self.move(x, y)
        self.press("left")
        self.hold(turn + 2)
        self.release("left")
        self.hold(settle if settle is not None else turn + 6)

    def right_click(self):
        self.move(self.rng.randint(0, 639), self.rng.randint(0, 479))
        turn = self.turn_polls()
        self.press("right")
        self.hold(turn + 2)
        self.release("right")
        self.hold(1 + len(BUTTON_ORDER) + 6)
        self.m.visible = not self.m.visible
        if self.m.visible:
            self.m.draw_list()

    def click_button(self, which):
        self.click(*point_in(self.rng, BUTTONS[which], self.m.wx, self.m.wy))
        self.button_command(which)

    # Commands, as the model sees them.
    def button_command(self, which):
        m = self.m
        if which == "hide":
            m.visible = False
        elif which == "load":
            short, _ = m.usable(m.name)
            if short:
                m.name = m.load(m.name)
        elif which == "save":
            short, _ = m.usable(m.name)
            if short:
                m.name = m.save(m.name)
        elif which == "new":
            m.next_wall = 1
            m.visible = False
        elif which == "up":
            if m.list_top > 1:
                m.list_top -= 1
                m.draw_list()
        elif which == "down":
            if m.list_top + 5 < m.list_count:
                m.list_top += 1
                m.draw_list()
        elif which == "view":
            m.save("KORV$$")
            m.load("KORV$$")
        else:
            raise AssertionError(which)

    def show(self):
        if not self.m.visible:
            self.right_click()

    def hide(self):
        if self.m.visible:
            if self.rng.random() < 0.7:
                self.right_click()
            else:
                self.click_button("hide")

    def type_name(self, keys):
        """Click the file-name box and type keys (the last one ends the editing)."""
        self.show()
        self.click(*point_in(self.rng, NAME_BOX, self.m.wx, self.m.wy, margin=2))
        self.keys(keys)
        self.hold(len(keys) + 16)
        self.m.edit_box([k if isinstance(k, str) else "\0" + chr(k[1]) for k in keys])

    def type_exact(self, name):
        start = self.m.box_start_text()
        if start == name and self.rng.random() < 0.5:
            keys = ["\r"]
        else:
            keys = ["\b"] * (len(start) + self.rng.randint(0, 2)) + list(name)
            keys.append(self.rng.choice(["\r", "\r", "\x1b"]))
        self.type_name(keys)
        if self.m.name != name:
            raise AssertionError("typed %r, model holds %r" % (name, self.m.name))

    # Actions.
    def act_wall(self):
        self.hide()
        r = self.rng.random()
        if r < 0.25 and not self.m.new_chain:
            sx, sy = self.m.start
            x, y = sx + self.rng.randint(-5, 5), sy + self.rng.randint(-5, 5)
        elif r < 0.35:
            x, y = self.rng.choice([0, 639, 5, 635, 637]), self.rng.choice([0, 479, 5, 475, 477])
        else:
            x, y = self.rng.randint(0, 639), self.rng.randint(0, 479)
        x, y = min(max(x, 0), 639), min(max(y, 0), 479)
        self.click(x, y)
        self.m.place(x, y)

    def act_wall_burst(self):
        """Many points in a row, enough now and then to fill the wall list."""
        for _ in range(self.rng.randint(20, 300)):
            self.act_wall()

    def act_right(self):
        self.right_click()

    def act_drag(self):
        self.show()
        m = self.m
        gx = self.rng.randint(m.wx + 3, m.wx + 58)
        gy = self.rng.randint(m.wy + 3, m.wy + 21)
        self.move(gx, gy)
        self.press("left")
        # The drag loop must be following the pointer before it moves: the turn's sample and
        # button scan come first.
        self.hold(2 * self.turn_polls() + 6)
        lx, ly = self.px, self.py
        for _ in range(self.rng.randint(0, 6)):
            if self.rng.random() < 0.15:
                tx, ty = self.rng.randint(-50, 700), self.rng.randint(-50, 530)
            else:
                tx, ty = lx + self.rng.randint(-120, 120), ly + self.rng.randint(-120, 120)
            self.move(tx, ty)
            self.hold(2)
            if (self.px, self.py) != (lx, ly):
                m.wx += self.px - lx
                m.wy += self.py - ly
                m.wx = min(max(m.wx, 0), 639 - WIN_W)
                m.wy = min(max(m.wy, 0), 479 - WIN_H)
                lx, ly = self.px, self.py
        self.release("left")
        self.hold(16)
        m.draw_list()

    def act_junk_name(self):
        keys = []
        if self.rng.random() < 0.6:
            keys += ["\b"] * self.rng.randint(0, 10)
        keys.append(self.rng.choice(JUNK_FIRST))
        for _ in range(self.rng.randint(0, 9)):
            r = self.rng.random()
            if r < 0.08:
                keys.append("\b")
            elif r < 0.12:
                keys.append(("scan", self.rng.choice([72, 75, 77, 80, 59, 83])))
            elif r < 0.15:
                keys.append(self.rng.choice("{|}~"))
            elif r < 0.18:
                keys.append(".")
            else:
                keys.append(self.rng.choice(JUNK_REST))
        keys.append(self.rng.choice(["\r", "\x1b"]))
        self.type_name(keys)

    def act_save_or_load(self, which):
        self.show()
        if not self.m.usable(self.m.name)[1]:
            return
        if which == "save" and self.m.resolve(map_file_name(self.m.name)) in self.protected:
            return
        self.click_button(which)

    def act_new(self):
        self.show()
        self.click_button("new")

    def act_pair(self):
        """Save Sxxxx, load it back, save it as Cxxxx: the two files must be equal."""
        self.pair_no += 1
        s, c = "S%04d" % self.pair_no, "C%04d" % self.pair_no
        self.note("pair %s %s" % (s, c))
        self.type_exact(s)
        self.click_button("save")
        self.type_exact(s)
        self.click_button("load")
        self.show()
        self.type_exact(c)
        self.click_button("save")
        self.pairs.append((s + ".M3D", c + ".M3D"))
        self.protected.update(self.pairs[-1])

    def act_pick(self):
        self.show()
        m = self.m
        x, y = point_in(self.rng, LIST_BOX, m.wx, m.wy, margin=0)
        self.click(x, y)
        row = max(round((y - m.wy - 125) / 15.0), 0)
        index = row + m.list_top
        m.name = m.entries[index] if index < len(m.entries) else ""

    def act_list_load(self):
        """Pick a name from the list and load it; sometimes save it again under Lxxxx."""
        self.act_pick()
        short, agree = self.m.usable(self.m.name)
        if not (short and agree):
            return
        self.click_button("load")
        self.loaded_from_list += 1
        if self.rng.random() < 0.5:
            self.show()
            self.pair_no += 1
            self.type_exact("L%04d" % self.pair_no)
            self.click_button("save")

    def act_scroll(self):
        self.show()
        self.click_button(self.rng.choice(["up", "down"]))

    def act_check(self):
        self.show()
        self.click(*point_in(self.rng, CHECK_BOX, self.m.wx, self.m.wy, margin=2))
        self.m.snap = not self.m.snap

    def act_view(self):
        self.show()
        self.view_count += 1
        self.note("3D view %d" % self.view_count)
        self.click_button("view")
        keys = []
        for _ in range(self.rng.randint(0, 40)):
            k = self.rng.choice(VIEWER_KEYS)
            keys.append(("scan", VIEWER_SCANS[k]) if k in VIEWER_SCANS else k)
        keys.append(self.rng.choice(["Q", "q", "\x1b"]))
        # The viewer takes one key a frame; some keys come after frames without one, so that
        # the model and the eye drift for a while.
        at = 0
        while at < len(keys):
            if self.rng.random() < 0.3:
                self.hold(self.rng.choice([5, 50, 200]))
            step = self.rng.randint(1, 8)
            self.keys(keys[at:at + step])
            self.hold(step + 2)
            at += step
        self.hold(24)

    def act_stray(self):
        keys = []
        for _ in range(self.rng.randint(1, 4)):
            if self.rng.random() < 0.2:
                keys.append(("scan", self.rng.randint(1, 255)))
            else:
                keys.append(self.rng.choice(SAFE_STRAY))
        self.keys(keys)
        self.hold(self.turn_polls() * (len(keys) + 1) + 4)

    def act_miss(self):
        """A click on the shown window's grey body, on the check box caption or on the canvas
        beside the window: nothing happens."""
        self.show()
        m = self.m
        rects = [BUTTONS[b] for b in BUTTON_ORDER] + [NAME_BOX, LIST_BOX, CHECK_BOX, STRIP]
        for _ in range(100):
            if self.rng.random() < 0.6:
                x, y = self.rng.randint(m.wx, m.wx + WIN_W), self.rng.randint(m.wy, m.wy + WIN_H)
            else:
                x, y = self.rng.randint(0, 639), self.rng.randint(0, 479)
            # Two pixels clear of every widget's outline.
            if not any(inside((rx - 3, ry - 3, rw + 6, rh + 6), m.wx, m.wy, x, y)
                       for rx, ry, rw, rh in rects):
                self.click(x, y)
                return

    def generate(self, events):
        actions = [
            (self.act_wall, 30), (self.act_wall_burst, 0.3), (self.act_right, 6), (self.act_drag, 5),
            (self.act_junk_name, 4), (lambda: self.act_save_or_load("save"), 4),
            (lambda: self.act_save_or_load("load"), 3), (self.act_new, 2), (self.act_pair, 4),
            (self.act_pick, 3), (self.act_list_load, 2), (self.act_scroll, 4),
            (self.act_check, 3), (self.act_view, 1.5), (self.act_stray, 5), (self.act_miss, 4),
        ]
        funcs = [a for a, _ in actions]
        weights = [w for _, w in actions]
        while self.events < events:
            self.rng.choices(funcs, weights)[0]()
        # One last pair, so that the end of the session is checked as well, then the way out.
        self.act_pair()
        self.hold(40)
        self.keys(["\x1b"])
        self.hold(2 * self.turn_polls() + 4)
        self.keys([self.rng.choice("xq \r")])


def read_widths(binary):
    for folder in (os.path.dirname(os.path.abspath(binary)),
                   os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")):
        path = os.path.join(folder, "FONT.WTH")
        if os.path.exists(path):
            widths = {}
            with open(path, "rb") as f:
                for k, line in enumerate(f.read().decode("latin-1").splitlines(), start=1):
                    line = line.strip()
                    if line:
                        widths[k + 31] = round(float(line))
            return widths
    raise SoakFailure("FONT.WTH not found beside %s" % binary)


def make_start_maps(rng):
    """A few maps in the fresh folder for the file list: names the list can offer and load,
    one that it cuts to 8 characters, some in loose layout. Returns name -> (walls, text)."""
    maps = {}
    count = rng.randint(0, 8)
    names = ["P%d" % i for i in range(1, 10)] + ["pz%d" % i for i in range(1, 10)]
    rng.shuffle(names)
    names = names[:count]
    if count and rng.random() < 0.5:
        names[0] = "Plongname%d" % rng.randint(0, 9)
    for name in names:
        walls = []
        for _ in range(rng.choice([0, 1, 3, 10, 40, 120])):
            r = rng.random()
            if r < 0.1:
                v = [rng.randint(-32768, 32767) for _ in range(6)]
            else:
                v = [rng.randint(-320, 320), rng.randint(-240, 240),
                     rng.choice([-10, -10, rng.randint(-100, 100)]),
                     rng.randint(-320, 320), rng.randint(-240, 240),
                     rng.choice([-10, -10, rng.randint(-100, 100)])]
            walls.append((wrap16(v[0] + 320), wrap16(v[1] + 240), v[2],
                          wrap16(v[3] + 320), wrap16(v[4] + 240), v[5]))
        if rng.random() < 0.3:
            # Loose layout: the numbers spread over lines and joined on lines at random.
            numbers = [t for w in walls for t in map_line(w).split(",")]
            text = HEADER + "\r\n"
            for i, t in enumerate(numbers):
                text += t + ("\r\n" if i + 1 == len(numbers) or rng.random() < 0.4 else ",")
        else:
            text = map_text(walls)
        maps[name + ".M3D"] = (walls, text)
    return maps


def check_map_format(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n"):
        raise SoakFailure("%s does not end with CR LF" % path)
    lines = data[:-2].split(b"\r\n")
    if lines[0] != HEADER.encode():
        raise SoakFailure("%s: header %r" % (path, lines[0]))
    number = re.compile(rb"^(-\d+| \d+)$")
    for n, line in enumerate(lines[1:], start=2):
        fields = line.split(b",")
        if len(fields) != 6 or not all(number.match(f) for f in fields):
            raise SoakFailure("%s line %d is not six integers: %r" % (path, n, line))
        if any(b"\n" in f or b"\r" in f for f in fields):
            raise SoakFailure("%s line %d has a bare line break" % (path, n))
    return data


def check_error_log(path, model):
    """Returns a count of records by code; raises on a malformed record."""
    codes = {}
    if not os.path.exists(path):
        return codes
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    if data and not data.endswith("\r\n"):
        raise SoakFailure("ERROR.LOG does not end with CR LF")
    lines = data.split("\r\n")[:-1]
    if len(lines) % 5:
        raise SoakFailure("ERROR.LOG has %d lines, not whole records of 5" % len(lines))
    for i in range(0, len(lines), 5):
        rec = lines[i:i + 5]
        m = re.match(r"^Error No\. (-\d+| \d+) Occured\.$", rec[1])
        if (rec[0] != "Korvane v1.2" or not m or rec[2] != "Date Was : " + LOG_DATE or
                rec[3] != "Time Was : " + LOG_TIME or rec[4] != "-=-=-=-=-=-=-=-=-=-=-"):
            raise SoakFailure("ERROR.LOG record %d is malformed: %r" % (i // 5 + 1, rec))
        code = int(m.group(1))
        codes[code] = codes.get(code, 0) + 1
    unexpected = set(codes) - {52, 53, 62}
    if unexpected:
        raise SoakFailure("ERROR.LOG has unexpected failure codes %s (all: %s)"
                          % (sorted(unexpected), codes))
    if codes.get(53, 0) != model.missing_loads:
        raise SoakFailure("ERROR.LOG has %d 'file not found' records, the session loaded %d "
                          "missing maps" % (codes.get(53, 0), model.missing_loads))
    return codes


def run(args):
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "little")
    args.seed = seed
    print("soak: seed %d (replay with --seed %d), %d events" % (seed, seed, args.events),
          flush=True)
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        raise SoakFailure("no harness at %s (build it first)" % binary)
    rng = random.Random(seed)
    top = tempfile.mkdtemp(prefix="korvane-soak-")
    folder = os.path.join(top, "session")
    os.mkdir(folder)
    keep = args.keep
    try:
        start_maps = make_start_maps(rng)
        for name, (_, text) in start_maps.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text.encode())
        model = Model(read_widths(binary), {n: w for n, (w, _) in start_maps.items()})
        session = Session(rng, model)
        session.generate(args.events)
        script = os.path.join(top, "soak.script")
        with open(script, "w") as f:
            f.write("\n".join(session.lines) + "\n")
        trace = os.path.join(top, "trace.txt")
        print("soak: %d script lines, %d events, %d maps in the list, folder %s"
              % (len(session.lines), session.events, len(start_maps), top), flush=True)

        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        cmd = [binary, "--script", script, "--max-polls", "2000", "--clock", CLOCK,
               "--trace", trace]
        began = time.monotonic()
        try:
            proc = subprocess.run(cmd, cwd=folder, env=env, capture_output=True,
                                  timeout=args.timeout)
        except subprocess.TimeoutExpired:
            keep = True
            raise SoakFailure("the harness did not end within %d s (a hang); script %s"
                              % (args.timeout, script))
        took = time.monotonic() - began
        stderr = proc.stderr.decode("latin-1", "replace")
        print("soak: the harness ran %.1f s, status %d" % (took, proc.returncode), flush=True)

        problems = []
        if any(mark in stderr for mark in SANITIZER_MARKS):
            problems.append("sanitizer report on stderr:\n" + stderr[-20000:])
        elif stderr.strip():
            problems.append("unexpected stderr:\n" + stderr[-4000:])
        if proc.returncode != 0:
            problems.append("exit status %d (0 expected)" % proc.returncode)
        if problems:
            keep = True
            raise SoakFailure("\n".join(problems))

        # Every map the session saved holds the walls it held when it was saved.
        for name, walls in sorted(model.saved.items()):
            path = os.path.join(folder, name)
            where = "saved by the click at line %d of %s" % (model.saved_at[name], script)
            if not os.path.exists(path):
                raise SoakFailure("map %s is missing (%s)" % (name, where))
            data = check_map_format(path)
            expected = map_text(walls).encode()
            if data != expected:
                got, want = data.split(b"\r\n"), expected.split(b"\r\n")
                first = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]),
                             min(len(got), len(want)))
                raise SoakFailure("%s (%s) differs from the walls the session saved: %d lines, "
                                  "%d expected; first difference at line %d: %r, expected %r"
                                  % (name, where, len(got) - 1, len(want) - 1, first + 1,
                                     got[first] if first < len(got) else b"(end)",
                                     want[first] if first < len(want) else b"(end)"))
        for s, c in session.pairs:
            with open(os.path.join(folder, s), "rb") as f1, open(os.path.join(folder, c), "rb") as f2:
                if f1.read() != f2.read():
                    raise SoakFailure("%s and %s differ: the load did not give back the walls"
                                      % (s, c))
        codes = check_error_log(os.path.join(folder, "ERROR.LOG"), model)

        with open(trace) as f:
            trace_lines = f.read().splitlines()
        runs = [t for t in trace_lines if t.startswith("run ")]
        if runs:
            raise SoakFailure("an external editor was started (%r): a key reached the main "
                              "loop out of turn" % runs[0])
        closings = trace_lines.count("beep 300 0.1")
        if closings != model.closings:
            raise SoakFailure("%d chain-closing beeps, the session closed %d chains"
                              % (closings, model.closings))
        low = trace_lines.count("beep 37 1")
        records = sum(codes.values())
        if low != records + model.full_clicks:
            raise SoakFailure("%d low beeps, expected %d records + %d clicks on a full list"
                              % (low, records, model.full_clicks))

        print("soak: passed: %d pairs compared, %d maps checked, %d 3D views, %d list loads, "
              "%d chains closed, %d clicks on a full list, log records %s"
              % (len(session.pairs), len(model.saved), session.view_count,
                 session.loaded_from_list, model.closings, model.full_clicks,
                 dict(sorted(codes.items())) or "none"), flush=True)
    except SoakFailure:
        keep = True
        raise
    finally:
        if keep:
            print("soak: files kept in %s" % top, flush=True)
        else:
            shutil.rmtree(top, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--events", type=int, default=100000,
                        help="pointer and key events to script (default 100000)")
    parser.add_argument("--binary", default=os.path.join(here, "..", "build-asan",
                                                         "korvane-headless"),
                        help="the korvane-headless to run (default build-asan/)")
    parser.add_argument("--seed", type=int, help="replay this seed (default: a fresh one)")
    parser.add_argument("--timeout", type=int, default=900, help="wall-clock limit, seconds")
    parser.add_argument("--keep", action="store_true", help="keep the session folder")
    args = parser.parse_args()
    try:
        run(args)
    except SoakFailure as failure:
        print("soak: FAILED (seed %s; replay with --seed %s --keep): %s"
              % (args.seed, args.seed, failure), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()

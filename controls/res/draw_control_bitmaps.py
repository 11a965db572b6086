#!/usr/bin/env python3
"""Draws the controls' bitmaps as 24-bit BMP files into the folder given (by
default its own).

This script is the pictures' source; the .bmp files it draws are kept next
to it and named by ../ControlBitmaps.rc, so the build needs no Python. After
changing a picture here, draw them again and commit the files:

    python3 controls/res/draw_control_bitmaps.py controls/res

CALCBTNS  84 x 13  the calculator's key pictures: Cancel, OK, sign change,
                   multiply, minus, plus (six 14 x 13 cells)
CEDITBMP  28 x 12  the numeric edit's button: normal and disabled calculator
W95_HTB   18 x 17  the horizontal slider's thumb: normal and pressed
W95_HRL   10 x  8  the horizontal slider's sunken ruler, 2-pixel ends
W95_VTB   38 x  9  the vertical slider's thumb: normal and pressed
W95_VRL    8 x 10  the vertical slider's sunken ruler, 2-pixel ends

Magenta is the transparent colour of every picture; each one keeps it in
its bottom-left pixel, where the controls look for it.
"""
import os
import struct
import sys

KEY = (255, 0, 255)
WHITE = (255, 255, 255)
LIGHT = (223, 223, 223)
FACE = (192, 192, 192)
SHADOW = (128, 128, 128)
BLACK = (0, 0, 0)
RED = (192, 0, 0)
GREEN = (0, 128, 0)
NAVY = (0, 0, 128)
PURPLE = (128, 0, 128)
SCREEN = (176, 208, 176)


class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[KEY] * width for _ in range(height)]

    def set(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = color

    def rows(self, x0, y0, lines, palette):
        """Pixels from text: one string a row, one character a pixel."""
        for dy, line in enumerate(lines):
            for dx, ch in enumerate(line):
                if ch in palette:
                    self.set(x0 + dx, y0 + dy, palette[ch])

    def fill(self, x0, y0, x1, y1, color):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, color)

    def save(self, path):
        row_size = (self.width * 3 + 3) & ~3
        data = bytearray()
        for y in reversed(range(self.height)):
            row = bytearray()
            for r, g, b in self.pixels[y]:
                row += bytes((b, g, r))
            row += bytes(row_size - len(row))
            data += row
        header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, 'wb') as f:
            f.write(header + info + data)


# ---- Calculator keys: 14 x 13 cells -----------------------------------------

CALC_CELLS = [
    # Cancel: a red cross
    ("..............",
     "..............",
     "...##.....##..",
     "....##...##...",
     ".....##.##....",
     "......###.....",
     "......###.....",
     ".....##.##....",
     "....##...##...",
     "...##.....##..",
     "..............",
     "..............",
     "..............", RED),
    # OK: a green tick
    ("..............",
     "..............",
     "...........##.",
     "..........##..",
     ".........##...",
     "..##....##....",
     "...##..##.....",
     "....####......",
     ".....##.......",
     "..............",
     "..............",
     "..............",
     "..............", GREEN),
    # Sign change: plus over minus
    ("..............",
     "......#.......",
     "......#.......",
     "....#####.....",
     "......#.......",
     "......#.......",
     "..............",
     "....#####.....",
     "..............",
     "..............",
     "..............",
     "..............",
     "..............", BLACK),
    # Multiply
    ("..............",
     "..............",
     "...#.....#....",
     "...##...##....",
     "....##.##.....",
     ".....###......",
     "....##.##.....",
     "...##...##....",
     "...#.....#....",
     "..............",
     "..............",
     "..............",
     "..............", PURPLE),
    # Minus
    ("..............",
     "..............",
     "..............",
     "..............",
     "..............",
     "...#######....",
     "..............",
     "..............",
     "..............",
     "..............",
     "..............",
     "..............",
     "..............", PURPLE),
    # Plus
    ("..............",
     "..............",
     "......#.......",
     "......#.......",
     "......#.......",
     "...#######....",
     "......#.......",
     "......#.......",
     "......#.......",
     "..............",
     "..............",
     "..............",
     "..............", PURPLE),
]


def calc_buttons():
    picture = Picture(84, 13)
    for index, cell in enumerate(CALC_CELLS):
        *lines, color = cell
        picture.rows(index * 14, 0, lines, {'#': color})
    return picture


# ---- The numeric edit's button: a small calculator ---------------------------

CALCULATOR = (
    ".##########...",
    ".#dddddddd#...",
    ".#dSSSSSSd#...",
    ".#dddddddd#...",
    ".#d#d#d#dd#...",
    ".#dddddddd#...",
    ".#d#d#d#dd#...",
    ".#dddddddd#...",
    ".#d#d#d#dd#...",
    ".#dddddddd#...",
    ".##########...",
    "..............",
)


def edit_glyph():
    picture = Picture(28, 12)
    picture.rows(0, 0, CALCULATOR, {'#': BLACK, 'd': FACE, 'S': SCREEN})
    # Disabled: the outline engraved, highlight under shadow.
    engraved = [line.replace('S', '#') for line in CALCULATOR]
    picture.rows(15, 1, engraved, {'#': WHITE})
    picture.rows(14, 0, engraved, {'#': SHADOW})
    return picture


# ---- Slider thumbs and rulers ---------------------------------------------------

H_THUMB = (
    "hhhhhhhhk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    "hffffffsk",
    ".hfffffsk",
    "..hfffsk.",
    "...hfsk..",
    "....hk...",
    ".........",
)


def pressed(lines):
    """The pressed state: the face dithered with the highlight."""
    out = []
    for y, line in enumerate(lines):
        out.append(''.join('w' if ch == 'f' and (x + y) % 2 == 0 else ch for x, ch in enumerate(line)))
    return out


THUMB_COLORS = {'h': WHITE, 'f': FACE, 's': SHADOW, 'k': BLACK, 'w': LIGHT}


def horizontal_thumb():
    picture = Picture(18, 17)
    picture.rows(0, 0, H_THUMB, THUMB_COLORS)
    picture.rows(9, 0, pressed(H_THUMB), THUMB_COLORS)
    return picture


def vertical_thumb():
    # The horizontal thumb turned to point right: 19 wide, 9 high.
    turned = [''.join(H_THUMB[y][x] for y in range(17)) for x in range(9)]
    turned = [line + '..' for line in turned]
    picture = Picture(38, 9)
    picture.rows(0, 0, turned, THUMB_COLORS)
    picture.rows(19, 0, pressed(turned), THUMB_COLORS)
    # The bottom-left corner names the transparent colour: it is cut off.
    picture.set(0, 8, KEY)
    picture.set(19, 8, KEY)
    return picture


H_RULER = (
    "..........",
    "..........",
    "ssssssssss",
    "skkkkkkkkh",
    "skffffffch",
    "hhhhhhhhhh",
    "..........",
    "..........",
)


def horizontal_ruler():
    picture = Picture(10, 8)
    picture.rows(0, 0, H_RULER, {'s': SHADOW, 'k': BLACK, 'f': FACE, 'c': LIGHT, 'h': WHITE})
    return picture


def vertical_ruler():
    turned = [''.join(H_RULER[y][x] for y in range(8)) for x in range(10)]
    picture = Picture(8, 10)
    picture.rows(0, 0, turned, {'s': SHADOW, 'k': BLACK, 'f': FACE, 'c': LIGHT, 'h': WHITE})
    return picture


PICTURES = {
    'calcbtns.bmp': calc_buttons,
    'ceditbmp.bmp': edit_glyph,
    'w95_htb.bmp': horizontal_thumb,
    'w95_hrl.bmp': horizontal_ruler,
    'w95_vtb.bmp': vertical_thumb,
    'w95_vrl.bmp': vertical_ruler,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for name, draw in PICTURES.items():
        draw().save(os.path.join(folder, name))


if __name__ == '__main__':
    main()

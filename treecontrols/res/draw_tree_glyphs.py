#!/usr/bin/env python3
"""Draws the tree family's glyphs as 4-bit BMP files into the folder given
(this folder when none is), where they are kept:

gtheaderasc.bmp    9 x 6  the header's ascending sort mark: an outlined
                          triangle pointing down, dark on its left and top,
                          light on its right
gtheaderdesc.bmp   9 x 6  the descending mark, the same pointing up
gtheaderleft.bmp   5 x 7  a solid triangle pointing left
gtheaderright.bmp  5 x 7  a solid triangle pointing right
gtheaderpoint.bmp  5 x 5  the lookup button: three dots in the middle row
plus.bmp           9 x 9  the tree's expand button: a grey box, white
                          inside, with a black plus
minus.bmp          9 x 9  the collapse button, the same with a minus

Silver is the background: the header leaves out each sort mark's bottom-left
pixel's colour and the point glyph's own transparent colour; the tree's
buttons keep it in their corners, for drawing them transparently.

    draw_tree_glyphs.py [FOLDER]
"""
import os
import struct
import sys

# Palette index and colour (red, green, blue) of each letter.
PALETTE = {
    ".": (192, 192, 192),
    "K": (0, 0, 0),
    "G": (128, 128, 128),
    "W": (255, 255, 255),
}

GLYPHS = {
    "gtheaderasc": [
        ".GGGGGGG.",
        ".G.....W.",
        "..G...W..",
        "...G.W...",
        "....W....",
        ".........",
    ],
    "gtheaderdesc": [
        ".........",
        "....G....",
        "...G.W...",
        "..G...W..",
        ".G.....W.",
        ".WWWWWWW.",
    ],
    "gtheaderleft": [
        "....K",
        "...KK",
        "..KKK",
        ".KKKK",
        "..KKK",
        "...KK",
        "....K",
    ],
    "gtheaderright": [
        "K....",
        "KK...",
        "KKK..",
        "KKKK.",
        "KKK..",
        "KK...",
        "K....",
    ],
    "gtheaderpoint": [
        ".....",
        ".....",
        "K.K.K",
        ".....",
        ".....",
    ],
    "plus": [
        ".GGGGGGG.",
        "GWWWWWWWG",
        "GWWWKWWWG",
        "GWWWKWWWG",
        "GWKKKKKWG",
        "GWWWKWWWG",
        "GWWWKWWWG",
        "GWWWWWWWG",
        ".GGGGGGG.",
    ],
    "minus": [
        ".GGGGGGG.",
        "GWWWWWWWG",
        "GWWWWWWWG",
        "GWWWWWWWG",
        "GWKKKKKWG",
        "GWWWWWWWG",
        "GWWWWWWWG",
        "GWWWWWWWG",
        ".GGGGGGG.",
    ],
}


def bmp4(rows):
    """A 4-bit BMP file of the rows, one letter a pixel, top row first."""
    width, height = len(rows[0]), len(rows)
    if any(len(row) != width for row in rows):
        raise ValueError("rows of a picture must be equally long")
    letters = list(PALETTE)
    stride = (width * 4 + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):
        nibbles = [letters.index(ch) for ch in row]
        nibbles += [0] * (stride * 2 - len(nibbles))
        pixels += bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))
    colours = bytearray()
    for r, g, b in PALETTE.values():
        colours += bytes((b, g, r, 0))
    colours += bytes(4 * (16 - len(PALETTE)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    offset = 14 + len(info) + len(colours)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + colours + pixels


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for name, rows in GLYPHS.items():
        with open(os.path.join(folder, name + ".bmp"), "wb") as f:
            f.write(bmp4(rows))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the themed controls' bitmaps as 24-bit BMP files into controls/res/skin/.

Five styles, each with its own palette (resource prefix, look):
  MACOS      brushed grey, round caption buttons in red, amber and green
  WINXP      bright blue caption, square blue caption buttons, red close
  OCEAN      deep navy caption, steel-blue buttons
  SILVER     silver caption, grey buttons
  GLASS      light glassy blue caption, glassy round buttons

Per style:
  BUTTON          72 x 21  push-button faces: normal, mouse over, pressed
  TITLEBTN       378 x 21  caption buttons, 18 frames of 21 x 21: control box,
                           help, maximise, restore, minimise, close; each
                           normal, mouse over, pressed
  TITLE_LEFT      24 x 27  caption bar: left end, the middle that is
  TITLE_CLIENT     8 x 27  stretched, right end; the top 3 rows lie above
  TITLE_RIGHT     24 x 27  the bar on a themed form; below them the caption
                           runs from CAPTION_TOP to CAPTION_BOTTOM
  CHECKBOX, RADIOBUTTON, PROGRESSBAR, TRACKBAR_BAR, TRACKBAR_SLIDER,
  TRACKBAR_SLIDER_V, SCROLLBAR_BUTTON, SCROLLBAR_TRACK, CHECKLIST, TAB,
  TAB_LINE, SIDECHENNEL_HANDLE, SIDECHENNEL_BAR: the further parts of the
  style, in its palette
and MACOS_SCROLLBUTTON, WINXP_SCROLLBUTTON, MORE_SCROLLBUTTON, MENU_CHECKED
(16 x 16 black check mark on white), MACOS_MENU_BAR, MACOS_MENU_SELECT,
MACOS_FORM_BACKGROUND and SILVER_FORM_BACKGROUND.

Fuchsia is transparent in every picture but the menu's check mark, whose
white is. The key colours the tests compare against are the palette's
caption ends (CAPTION_TOP, CAPTION_BOTTOM) and button face (FACE).
"""
import os
import struct
import sys

KEY = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

STYLES = {
    'MACOS': dict(caption_top=(236, 236, 236), caption_bottom=(176, 176, 176), caption_line=(127, 127, 127),
                  face=(242, 242, 242), face_edge=(127, 127, 127), hover=(200, 220, 245), pressed=(90, 140, 210),
                  accent=(57, 115, 196), round_buttons=True, corner=4, button_top=4, transparent_buttons=False,
                  button_transparent=True),
    'WINXP': dict(caption_top=(10, 96, 232), caption_bottom=(0, 44, 200), caption_line=(0, 24, 128),
                  face=(236, 233, 216), face_edge=(0, 60, 116), hover=(255, 200, 80), pressed=(200, 196, 180),
                  accent=(49, 105, 198), round_buttons=False, corner=6, button_top=5, transparent_buttons=False,
                  button_transparent=False),
    'OCEAN': dict(caption_top=(40, 72, 130), caption_bottom=(10, 26, 64), caption_line=(0, 0, 0),
                  face=(176, 196, 222), face_edge=(20, 40, 80), hover=(200, 216, 240), pressed=(110, 140, 186),
                  accent=(68, 74, 160), round_buttons=False, corner=0, button_top=2, transparent_buttons=False,
                  button_transparent=False),
    'SILVER': dict(caption_top=(246, 246, 246), caption_bottom=(196, 196, 200), caption_line=(0, 0, 0),
                   face=(224, 224, 228), face_edge=(96, 96, 104), hover=(240, 240, 250), pressed=(170, 170, 184),
                   accent=(45, 48, 196), round_buttons=False, corner=0, button_top=2, transparent_buttons=True,
                   button_transparent=False),
    'GLASS': dict(caption_top=(150, 200, 246), caption_bottom=(54, 120, 200), caption_line=(0, 0, 0),
                  face=(190, 222, 250), face_edge=(40, 90, 160), hover=(220, 238, 255), pressed=(120, 170, 230),
                  accent=(94, 94, 236), round_buttons=True, corner=5, button_top=6, transparent_buttons=True,
                  button_transparent=True),
}


class Picture:
    def __init__(self, width, height, fill=KEY):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = color

    def get(self, x, y):
        return self.pixels[y][x]

    def fill(self, x0, y0, x1, y1, color):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, color)

    def gradient(self, x0, y0, x1, y1, top, bottom):
        span = max(1, y1 - y0 - 1)
        for y in range(y0, y1):
            self.fill(x0, y, x1, y + 1, mix(top, bottom, (y - y0) / span))

    def frame(self, x0, y0, x1, y1, color):
        for x in range(x0, x1):
            self.set(x, y0, color)
            self.set(x, y1 - 1, color)
        for y in range(y0, y1):
            self.set(x0, y, color)
            self.set(x1 - 1, y, color)

    def disc(self, cx, cy, r, color):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, color)

    def rows(self, x0, y0, lines, color):
        """Pixels from text: one string a row, '#' a pixel in Color."""
        for dy, line in enumerate(lines):
            for dx, ch in enumerate(line):
                if ch == '#':
                    self.set(x0 + dx, y0 + dy, color)

    def round_corners(self, radius, top=True, bottom=True):
        """Cuts the corners to Fuchsia outside a quarter circle of Radius."""
        for y in range(radius):
            for x in range(radius):
                if (radius - x - 0.5) ** 2 + (radius - y - 0.5) ** 2 > radius * radius:
                    for px, py, on in ((x, y, top), (self.width - 1 - x, y, top),
                                       (x, self.height - 1 - y, bottom), (self.width - 1 - x, self.height - 1 - y, bottom)):
                        if on:
                            self.set(px, py, KEY)

    def crop(self, y0, height):
        p = Picture(self.width, height)
        for y in range(height):
            p.pixels[y] = list(self.pixels[min(y0 + y, self.height - 1)])
        return p

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.set(x0 + x, y0 + y, other.get(x, y))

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


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(c, t=0.35):
    return mix(c, WHITE, t)


def darker(c, t=0.3):
    return mix(c, BLACK, t)


# ---- Caption bar --------------------------------------------------------------

TITLE_HEIGHT = 27


def title_part(s, width, left_end, right_end):
    p = Picture(width, TITLE_HEIGHT)
    p.fill(0, 0, width, 3, s['caption_top'])
    p.gradient(0, 3, width, TITLE_HEIGHT, s['caption_top'], s['caption_bottom'])
    for x in range(width):
        p.set(x, 0, s['caption_line'])
    if left_end:
        p.fill(0, 0, 1, TITLE_HEIGHT, s['caption_line'])
    if right_end:
        p.fill(width - 1, 0, width, TITLE_HEIGHT, s['caption_line'])
    if s['corner'] and (left_end or right_end):
        r = s['corner']
        for y in range(r):
            for x in range(r):
                if (r - x - 0.5) ** 2 + (r - y - 0.5) ** 2 > r * r:
                    p.set(x if left_end else width - 1 - x, y, KEY)
    return p


# ---- Caption buttons: 21 x 21 cells ------------------------------------------
# The bar places the cells at the style's button top (picture rows); each
# shape is drawn so that it sits on the middle of the visible bar, row 15.

GLYPHS = {
    'box': ["......", ".####.", ".#..#.", ".#..#.", ".####.", "......"],
    'help': [".###..", "#...#.", "...#..", "..#...", "......", "..#..."],
    'max': ["######", "######", "#....#", "#....#", "#....#", "######"],
    'restore': ["..####", "..#..#", "####.#", "#..###", "#..#..", "####.."],
    'min': ["......", "......", "......", "......", "######", "######"],
    'close': ["#....#", ".#..#.", "..##..", "..##..", ".#..#.", "#....#"],
}
BUTTON_ORDER = ['box', 'help', 'max', 'restore', 'min', 'close']
ROUND_COLORS = {'close': (236, 84, 74), 'min': (246, 190, 60), 'max': (98, 196, 84), 'restore': (98, 196, 84)}


def caption_button(s, kind, state):
    cell = Picture(21, 21)
    if not s['transparent_buttons']:
        # Opaque cells carry the caption rows they cover.
        cell.paste(title_part(s, 21, False, False).crop(s['button_top'], 21), 0, 0)
    top = 15 - s['button_top'] - 8
    if s['round_buttons']:
        base = ROUND_COLORS.get(kind, s['accent'])
        color = [base, lighter(base), darker(base)][state]
        cell.disc(10.5, top + 8, 7, darker(base, 0.4))
        cell.disc(10.5, top + 8, 6, color)
        if state:
            cell.rows(8, top + 5, GLYPHS[kind], darker(base, 0.6))
    else:
        base = (216, 66, 40) if kind == 'close' else s['accent']
        color = [base, lighter(base), darker(base)][state]
        cell.fill(2, top, 19, top + 16, color)
        cell.frame(2, top, 19, top + 16, darker(base, 0.5))
        cell.rows(8, top + 5, GLYPHS[kind], WHITE)
    return cell


def title_buttons(s):
    p = Picture(21 * 18, 21)
    for i, kind in enumerate(BUTTON_ORDER):
        for state in range(3):
            p.paste(caption_button(s, kind, state), 21 * (3 * i + state), 0)
    return p


# ---- Push button: 24 x 21 frames ---------------------------------------------

def button_faces(s):
    p = Picture(72, 21)
    for frame, fill in enumerate((s['face'], s['hover'], s['pressed'])):
        x0 = 24 * frame
        p.fill(x0, 0, x0 + 24, 21, fill)
        p.gradient(x0 + 1, 1, x0 + 23, 6, lighter(fill, 0.5), fill)
        p.frame(x0, 0, x0 + 24, 21, s['face_edge'])
        # Only a face drawn transparent may leave its corners to the parent.
        if s['button_transparent']:
            for x, y in ((0, 0), (23, 0), (0, 20), (23, 20)):
                p.set(x0 + x, y, KEY)
    return p


# ---- The further parts of a style --------------------------------------------

def checkbox(s, round_mark):
    p = Picture(13 * 8, 13)
    for frame in range(8):
        x0 = 13 * frame
        inner = [WHITE, lighter(s['accent'], 0.8)][frame % 2]
        if round_mark:
            p.disc(x0 + 6.5, 6.5, 6.5, s['face_edge'])
            p.disc(x0 + 6.5, 6.5, 5.5, inner)
            if frame >= 4:
                p.disc(x0 + 6.5, 6.5, 2.5, s['accent'])
        else:
            p.fill(x0, 0, x0 + 13, 13, inner)
            p.frame(x0, 0, x0 + 13, 13, s['face_edge'])
            if frame >= 4:
                p.rows(x0 + 3, 3, ["......#", ".....##", "#...##.", "##.##..", ".###...", "..#...."], s['accent'])
    return p


def bar(s, width, height, fill):
    p = Picture(width, height)
    p.gradient(0, 0, width, height, lighter(fill, 0.4), fill)
    p.frame(0, 0, width, height, s['face_edge'])
    return p


def thumb(s, width, height):
    p = Picture(width * 2, height)
    for frame, fill in enumerate((s['face'], s['pressed'])):
        p.fill(width * frame + 1, 1, width * (frame + 1) - 1, height - 1, fill)
        p.frame(width * frame, 0, width * (frame + 1), height, s['face_edge'])
    return p


def scroll_button(s):
    p = Picture(16 * 4, 16)
    arrows = [["...#...", "..###..", ".#####.", "#######"], ["#######", ".#####.", "..###..", "...#..."]]
    for frame in range(4):
        p.fill(16 * frame, 0, 16 * frame + 16, 16, [s['face'], s['hover'], s['pressed'], s['face']][frame])
        p.frame(16 * frame, 0, 16 * frame + 16, 16, s['face_edge'])
        p.rows(16 * frame + 5, 6, arrows[frame % 2], BLACK)
    return p


def tab(s):
    p = Picture(3 * 3 * 8, 21)
    for state, fill in enumerate((s['face'], s['hover'], WHITE)):
        part = bar(s, 24, 21, fill)
        part.round_corners(3, bottom=False)
        p.paste(part, 24 * state, 0)
    return p


def style_parts(s):
    return {
        'BUTTON': button_faces(s),
        'TITLEBTN': title_buttons(s),
        'TITLE_LEFT': title_part(s, 24, True, False),
        'TITLE_CLIENT': title_part(s, 8, False, False),
        'TITLE_RIGHT': title_part(s, 24, False, True),
        'CHECKBOX': checkbox(s, False),
        'RADIOBUTTON': checkbox(s, True),
        'PROGRESSBAR': bar(s, 3 * 8, 16, s['accent']),
        'TRACKBAR_BAR': bar(s, 3 * 6, 6, s['face']),
        'TRACKBAR_SLIDER': thumb(s, 11, 20),
        'TRACKBAR_SLIDER_V': thumb(s, 20, 11),
        'SCROLLBAR_BUTTON': scroll_button(s),
        'SCROLLBAR_TRACK': bar(s, 3 * 6, 16, lighter(s['face'], 0.5)),
        'CHECKLIST': checkbox(s, False),
        'TAB': tab(s),
        'TAB_LINE': bar(s, 3 * 4, 3, s['face_edge']),
        'SIDECHENNEL_HANDLE': bar(s, 3 * 6, 22, s['caption_bottom']),
        'SIDECHENNEL_BAR': bar(s, 3 * 6, 22, s['face']),
    }


def menu_checked():
    p = Picture(16, 16, WHITE)
    p.rows(3, 4, ["........#", ".......##", "#.....##.", "##...##..", ".##.##...", "..###....", "...#....."], BLACK)
    return p


def pinstripes(light, dark, width, height):
    p = Picture(width, height, light)
    for y in range(0, height, 2):
        p.fill(0, y, width, y + 1, dark)
    return p


def shared_parts():
    mac = STYLES['MACOS']
    menu_bar = Picture(8, 20)
    menu_bar.gradient(0, 0, 8, 20, WHITE, (214, 214, 214))
    menu_select = Picture(8, 20)
    menu_select.gradient(0, 0, 8, 20, lighter(mac['accent'], 0.3), darker(mac['accent'], 0.2))
    return {
        'MENU_CHECKED': menu_checked(),
        'MACOS_MENU_BAR': menu_bar,
        'MACOS_MENU_SELECT': menu_select,
        'MACOS_FORM_BACKGROUND': pinstripes((236, 236, 236), (228, 228, 228), 8, 4),
        'SILVER_FORM_BACKGROUND': pinstripes((251, 251, 251), (242, 242, 246), 8, 4),
        'MACOS_SCROLLBUTTON': scroll_button(mac),
        'WINXP_SCROLLBUTTON': scroll_button(STYLES['WINXP']),
        'MORE_SCROLLBUTTON': scroll_button(STYLES['OCEAN']),
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'skin')
    os.makedirs(out, exist_ok=True)
    pictures = dict(shared_parts())
    for prefix, s in STYLES.items():
        for part, picture in style_parts(s).items():
            pictures[prefix + '_' + part] = picture
    lines = ['// The themed controls\' bitmaps, drawn for this program by res/draw_skin_bitmaps.py.']
    for name in sorted(pictures):
        file = 'sk_' + name.lower() + '.bmp'
        pictures[name].save(os.path.join(out, file))
        lines.append(f'{name} BITMAP "res/skin/{file}"')
    with open(os.path.join(here, '..', 'SkinBitmaps.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()

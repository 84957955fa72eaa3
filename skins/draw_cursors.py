#!/usr/bin/python3
"""Draws the screen-capture tool's cursors into shell/app/res/ as .cur files.

Run with /usr/bin/python3 (needs PIL); the cursors are committed and the
output is the same bytes on every run.  Each cursor is 32 x 32:
  capture.cur    the tool's own pointer, 16 colours, hot spot (2, 4)
  move.cur       four-way arrow, monochrome, hot spot (15, 16)
  size_nesw.cur  top-right to bottom-left diagonal, hot spot (16, 16)
  size_nwse.cur  top-left to bottom-right diagonal, hot spot (16, 16)
  size_we.cur    horizontal double arrow, hot spot (16, 16)
  size_ns.cur    vertical double arrow, hot spot (15, 16)
Monochrome arrows are white with a black outline, as the system's are.
"""

import math
import os
import struct

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "shell", "res")
SIZE = 32
S = 4  # shapes are drawn at 4x and reduced to a hard mask

# The 16-colour palette of the capture cursor: the skins' colours first.
PALETTE = [
    (0, 0, 0), (255, 255, 255), (0x2B, 0x7D, 0xE9), (0x1C, 0x5F, 0xC4),
    (0xFF, 0x7A, 0x1A), (0x4A, 0x56, 0x68), (0xDD, 0xE3, 0xEA), (0x5A, 0x9B, 0xF0),
] + [(0, 0, 0)] * 8
BLACK, WHITE, BLUE, DARK_BLUE, ORANGE = 0, 1, 2, 3, 4


def double_arrow(length=13.0, head=6.0, shaft=1.5, head_len=6.0):
    """A double-headed arrow along x around (0, 0), as a polygon."""
    return [(-length, 0), (-length + head_len, -head), (-length + head_len, -shaft),
            (length - head_len, -shaft), (length - head_len, -head), (length, 0),
            (length - head_len, head), (length - head_len, shaft), (-length + head_len, shaft),
            (-length + head_len, head)]


def rotated(points, degrees, cx, cy):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in points]


def mask_of(polygons):
    """A 32 x 32 mode-1 mask of the polygons (final-pixel coordinates, centres at +0.5)."""
    big = Image.new("L", (SIZE * S, SIZE * S), 0)
    d = ImageDraw.Draw(big)
    for poly in polygons:
        d.polygon([((x + 0.5) * S, (y + 0.5) * S) for x, y in poly], fill=255)
    return big.resize((SIZE, SIZE), Image.BOX).point(lambda v: 255 if v >= 128 else 0)


def mono_cursor(polygons):
    """Pixel values: None transparent, BLACK outline, WHITE body."""
    body = mask_of(polygons)
    outline = body.filter(ImageFilter.MaxFilter(3))
    px = {}
    for y in range(SIZE):
        for x in range(SIZE):
            if body.getpixel((x, y)):
                px[x, y] = WHITE
            elif outline.getpixel((x, y)):
                px[x, y] = BLACK
    return px


def capture_cursor():
    """An arrow pointer in the band's blue with its tip on (2, 4), and a
    dashed selection corner in orange below it: the tool's own pointer."""
    arrow = [(2, 4), (2, 21), (6.5, 17), (9.5, 24), (12, 23), (9, 16), (15, 16)]
    body = mask_of([arrow])
    outline = body.filter(ImageFilter.MaxFilter(3))
    px = {}
    for y in range(SIZE):
        for x in range(SIZE):
            if body.getpixel((x, y)):
                px[x, y] = BLUE if x + y > 12 else DARK_BLUE
            elif outline.getpixel((x, y)):
                px[x, y] = WHITE
    # Selection corner: dashes of 3 along the right and bottom of a square.
    for i in range(17, 30):
        if (i // 3) % 2 == 0:
            for x, y in ((i, 19), (29, i), (i, 29)):
                px[x, y] = ORANGE
    px[2, 4] = BLACK  # the tip stays dark on light backgrounds
    return px


def cur_file(px, bits, hot):
    """A .cur file of one 32 x 32 image at 1 or 4 bits per pixel."""
    colours = 2 if bits == 1 else 16
    palette = PALETTE[:colours]
    xor_row = ((SIZE * bits + 31) // 32) * 4
    and_row = ((SIZE + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for y in reversed(range(SIZE)):  # rows bottom-up
        row = bytearray(xor_row)
        mrow = bytearray(and_row)
        for x in range(SIZE):
            value = px.get((x, y))
            if value is None:
                mrow[x // 8] |= 0x80 >> (x % 8)
                value = 0
            if bits == 1:
                if value:
                    row[x // 8] |= 0x80 >> (x % 8)
            else:
                row[x // 2] |= value << (4 if x % 2 == 0 else 0)
        xor += row
        mask += mrow
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, bits, 0, len(xor) + len(mask), 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    image = header + table + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, colours if bits < 8 else 0, 0, hot[0], hot[1], len(image), 22)
    return directory + entry + image


def build():
    we = double_arrow()
    return {
        "capture.cur": cur_file(capture_cursor(), 4, (2, 4)),
        "move.cur": cur_file(mono_cursor([rotated(we, 0, 15, 16), rotated(we, 90, 15, 16)]), 1, (15, 16)),
        "size_nesw.cur": cur_file(mono_cursor([rotated(double_arrow(11.5), -45, 16, 16)]), 1, (16, 16)),
        "size_nwse.cur": cur_file(mono_cursor([rotated(double_arrow(11.5), 45, 16, 16)]), 1, (16, 16)),
        "size_we.cur": cur_file(mono_cursor([rotated(we, 0, 16, 16)]), 1, (16, 16)),
        "size_ns.cur": cur_file(mono_cursor([rotated(we, 90, 15, 16)]), 1, (15, 16)),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    files = build()
    for name in sorted(files):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(files[name])
    print("wrote %d cursors to %s" % (len(files), OUT))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Checks the alarm clock's resources as Velalarm.rc names them: each id is
there with the file, size and sprite rows the windows cut it by, sprite rows
differ, the scroll-bar bitmap is 9 x 3 square cells, and the chime is an
MPEG audio file.  Prints one line per fault and "N passed, N failed" last;
exits 1 when anything failed."""

import os
import re
import struct
import sys

from PIL import Image

ALARM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "alarm")
ROOT = os.path.join(ALARM, "..")

# PNG id: (width, height, rows of this height that must differ, or None)
PNGS = {
    130: (298, 365, None),  # content without reminders
    132: (89, 78, 26),      # wide button: normal, hover, pressed
    133: (17, 51, 17),      # edit icon
    134: (93, 93, None),    # empty-state picture
    135: (16, 48, 16),      # close button
    136: (17, 51, 17),      # delete icon
    137: (16, 16, None),    # title icon
    138: (58, 162, 54),     # three alarm pictures
    139: (20, 35, None),    # frame pieces
    131: (68, 78, 26),      # "确定" button: normal, hover, pressed
    144: (68, 78, 26),      # "取消" button
    142: (5, 63, 21),       # task box frame: left end, middle, right end
}
COMBO_ARROW = (141, 17, 24)
ICON = 128
SCROLL_SKIN = 129
SKIN_COLUMNS, SKIN_ROWS, SKIN_CELL = 9, 3, 13
# Columns the bars draw: arrows, thumb and track, vertical then horizontal.
SKIN_USED_COLUMNS = range(8)
SOUND = "clock.mp3"

passed = 0
failed = 0


def ok(cond, what):
    global passed, failed
    if cond:
        passed += 1
    else:
        failed += 1
        print("FAIL: " + what)
    return cond


def read_ids():
    ids = {}
    with open(os.path.join(ALARM, "resource.h"), encoding="utf-8") as f:
        for m in re.finditer(r"#define\s+(\w+)\s+(\d+)", f.read()):
            ids[m.group(1)] = int(m.group(2))
    return ids


def read_rc(ids):
    """Resource (id or name, kind) -> file path, from the .rc lines naming a file."""
    entries = {}
    with open(os.path.join(ALARM, "Velalarm.rc"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*([\w.]+)\s+(ICON|BITMAP|PNG|MP3)\s+"([^"]+)"', line)
            if m:
                name = ids.get(m.group(1), m.group(1))
                entries[(name, m.group(2))] = os.path.join(ROOT, m.group(3))
    return entries


def open_image(what, path, fmt):
    if not ok(os.path.isfile(path), "%s: %s missing" % (what, path)):
        return None
    try:
        img = Image.open(path)
        img.load()
    except Exception as exc:
        ok(False, "%s: cannot be read (%s)" % (what, exc))
        return None
    ok(img.format == fmt, "%s: format %s, expected %s" % (what, img.format, fmt))
    return img


def differing_rows(what, img, row_height):
    rgba = img.convert("RGBA")
    n = img.height // row_height
    ok(img.height == n * row_height, "%s: height %d is no whole number of %d-pixel rows"
       % (what, img.height, row_height))
    rows = [rgba.crop((0, i * row_height, img.width, (i + 1) * row_height)).tobytes() for i in range(n)]
    for i in range(n):
        for j in range(i + 1, n):
            ok(rows[i] != rows[j], "%s: rows %d and %d are identical" % (what, i, j))


def check_pngs(entries):
    for rid, (w, h, row_height) in sorted(PNGS.items()):
        what = "PNG %d" % rid
        path = entries.get((rid, "PNG"))
        if not ok(path is not None, "%s: not in Velalarm.rc" % what):
            continue
        img = open_image(what, path, "PNG")
        if img is None:
            continue
        if not ok(img.size == (w, h), "%s: size %dx%d, expected %dx%d" % (what, img.width, img.height, w, h)):
            continue
        ok(img.convert("RGBA").getchannel("A").getextrema()[1] > 0, "%s: fully transparent" % what)
        if row_height:
            differing_rows(what, img, row_height)


def check_icon(entries):
    path = entries.get((ICON, "ICON"))
    if not ok(path is not None, "icon %d: not in Velalarm.rc" % ICON):
        return
    img = open_image("icon %d" % ICON, path, "ICO")
    if img is None:
        return
    sizes = set(img.info.get("sizes", set()))
    ok((16, 16) in sizes and (32, 32) in sizes,
       "icon %d: sizes %s, expected 16x16 and 32x32" % (ICON, sorted(sizes)))


def check_scroll_skin(entries):
    what = "bitmap %d" % SCROLL_SKIN
    path = entries.get((SCROLL_SKIN, "BITMAP"))
    if not ok(path is not None, "%s: not in Velalarm.rc" % what):
        return
    img = open_image(what, path, "BMP")
    if img is None:
        return
    size = (SKIN_COLUMNS * SKIN_CELL, SKIN_ROWS * SKIN_CELL)
    if not ok(img.size == size, "%s: size %dx%d, expected %dx%d" % (what, img.width, img.height, *size)):
        return
    ok(img.width // SKIN_COLUMNS == img.height // SKIN_ROWS, "%s: cells are not square" % what)
    rgb = img.convert("RGB")
    for column in SKIN_USED_COLUMNS:
        cells = [rgb.crop((column * SKIN_CELL, row * SKIN_CELL, (column + 1) * SKIN_CELL,
                           (row + 1) * SKIN_CELL)) for row in range(SKIN_ROWS)]
        for row, cell in enumerate(cells):
            lo, hi = zip(*cell.getextrema())
            ok(max(hi) - min(lo) > 0, "%s: column %d row %d is one flat colour" % (what, column, row))
        looks = [cell.tobytes() for cell in cells]
        ok(len(set(looks)) == SKIN_ROWS,
           "%s: column %d has identical normal, hover and pressed looks" % (what, column))


def check_button_faces(entries):
    """"确定" is labelled light and "取消" dark: one face saturated, one light."""
    faces = {}
    for rid in (131, 144):
        path = entries.get((rid, "PNG"))
        if path and os.path.isfile(path):
            r, g, b, _ = Image.open(path).convert("RGBA").getpixel((34, 13))
            faces[rid] = (max(r, g, b) - min(r, g, b), (r + g + b) / 3)
    if not ok(len(faces) == 2, "button faces 131 and 144 not both readable"):
        return
    ok(faces[131][0] > 80, "PNG 131: face not saturated enough for a light label (%d)" % faces[131][0])
    ok(faces[144][1] > 200, "PNG 144: face not light enough for a dark label (%d)" % faces[144][1])


def check_combo_arrow(entries):
    rid, w, h = COMBO_ARROW
    path = entries.get((rid, "BITMAP"))
    if not ok(path is not None, "bitmap %d: not in Velalarm.rc" % rid):
        return
    img = open_image("bitmap %d" % rid, path, "BMP")
    if img is not None:
        ok(img.size == (w, h), "bitmap %d: size %dx%d, expected %dx%d" % (rid, img.width, img.height, w, h))


def check_sound(entries):
    path = entries.get((SOUND, "MP3"))
    if not ok(path is not None, "%s: not in Velalarm.rc" % SOUND):
        return
    if not ok(os.path.isfile(path), "%s: %s missing" % (SOUND, path)):
        return
    with open(path, "rb") as f:
        data = f.read()
    ok(len(data) > 1000, "%s: only %d bytes" % (SOUND, len(data)))
    if data[:3] == b"ID3" and len(data) >= 10:
        size = data[6] << 21 | data[7] << 14 | data[8] << 7 | data[9]
        data = data[10 + size:]
    sync = struct.unpack(">H", data[:2])[0] if len(data) >= 2 else 0
    ok(sync & 0xFFE0 == 0xFFE0, "%s: does not start with an MPEG audio frame" % SOUND)


def main():
    entries = read_rc(read_ids())
    check_icon(entries)
    check_scroll_skin(entries)
    check_pngs(entries)
    check_button_faces(entries)
    check_combo_arrow(entries)
    check_sound(entries)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Checks the pictures in skins/web/: every expected file is there with its
size and sprite layout, the state rows of each button differ, hover is
brighter than pressed, and pictures drawn over the title band keep a
transparent background.  Prints one line per fault and
"N passed, N failed" last; exits 1 when anything failed."""

import os
import sys

from PIL import Image

WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web")

# name: (width, height, layout, transparent)
# layout: None (a single picture), ("rows", n, h) for n rows of h pixels,
#         ("buttons", n, h) for state rows (0 normal, 1 hover, 2 pressed),
#         ("frames", n, w) for n frames of w pixels side by side,
#         ("cells", [(x, y, w, h), ...]) for icon cells that must not be empty.
EXPECTED = {
    "top.png": (40, 50, None, False),
    "bottom.png": (40, 27, None, False),
    "min.png": (30, 78, ("buttons", 3, 26), True),
    "close.png": (30, 78, ("buttons", 3, 26), True),
    "option.png": (30, 78, ("buttons", 3, 26), True),
    "max.png": (30, 78, ("buttons", 3, 26), True),
    "maxnomal.png": (30, 78, ("buttons", 3, 26), True),
    "feedback.png": (66, 42, ("buttons", 3, 14), True),
    "boss.png": (110, 57, ("buttons", 3, 19), True),
    "rightbottom.png": (8, 8, None, True),
    "net.png": (280, 200, None, False),
    "tit-bg.png": (700, 47, None, True),
    "logo.png": (62, 72, None, True),
    "shade.png": (4, 38, None, False),
    "tab.png": (109, 56, ("rows", 2, 28), True),
    "closet.png": (13, 26, ("rows", 2, 13), True),
    "firstfip.png": (16, 16, None, True),
    "werwre.png": (63, 240, ("rows", 10, 24), True),
    "toolbtn.png": (63, 72, ("buttons", 3, 24), True),
    "toolbtn2.png": (87, 72, ("buttons", 3, 24), True),
    "subbar.png": (50, 90, ("cells", [(0, y, 50, 18) for y in (0, 18, 36, 54, 72)]), True),
    "toolbar.png": (71, 119, ("cells", [(0, y, 50, 17) for y in (0, 17, 34, 51, 85, 102)]
                              + [(0, 68, 71, 17)]), True),
    "first.png": (114, 72, ("rows", 2, 36), True),
    "pc.png": (114, 108, ("buttons", 3, 36), True),
    "small.png": (114, 108, ("buttons", 3, 36), True),
    "free.png": (40, 20, None, True),
    "progressthin.png": (40, 10, ("rows", 2, 5), False),
    "titlebar.png": (90, 90, ("cells", [(0, y, 90, 18) for y in (0, 18, 36, 54, 72)]), True),
    "message.png": (20, 35, None, False),
    "closem.png": (30, 60, ("buttons", 2, 30), True),
    "btn.png": (89, 52, ("buttons", 2, 26), True),
    "checkm.png": (56, 14, ("frames", 4, 14), False),
    "progress.png": (31, 28, ("rows", 2, 14), False),
    "guide.jpg": (1030, 720, None, False),
    "shot.png": (42, 96, ("cells", [(0, 0, 42, 24), (12, 24, 21, 24), (12, 48, 21, 24), (12, 72, 21, 24)]),
                 True),
    "shotbut.png": (48, 48, ("cells", [(0, 0, 21, 24), (0, 24, 48, 24)]), True),
    "shotpl.png": (2, 22, None, False),
    "btnno.png": (89, 78, ("buttons", 3, 26), True),
    "btnyes.png": (89, 75, ("buttons", 3, 25), True),
    "loginbk.png": (602, 108, None, False),
    "activite.png": (272, 130, ("cells", [(81, 92, 107, 28)]), True),
    "fullbk.png": (193, 55, None, True),
    "advclose.png": (40, 20, ("frames", 2, 20), True),
}

# Backdrop a sprite is judged on: the blue band for title-band pictures,
# the light toolbar band for the rest.
ON_BAND = {"min.png", "close.png", "option.png", "max.png", "maxnomal.png",
           "feedback.png", "boss.png", "closem.png"}
BAND = (36, 112, 216, 255)
LIGHT = (246, 248, 251, 255)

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


def luminance(img):
    px = list(img.convert("RGB").getdata())
    return sum(0.299 * r + 0.587 * g + 0.114 * b for r, g, b in px) / len(px)


def on_backdrop(img, colour):
    bg = Image.new("RGBA", img.size, colour)
    bg.alpha_composite(img)
    return bg


def check(name, expected):
    w, h, layout, transparent = expected
    path = os.path.join(WEB, name)
    if not ok(os.path.isfile(path), "%s: missing" % name):
        return
    try:
        img = Image.open(path)
        img.load()
    except Exception as exc:  # unreadable file
        ok(False, "%s: cannot be read (%s)" % (name, exc))
        return
    fmt = "JPEG" if name.endswith(".jpg") else "PNG"
    ok(img.format == fmt, "%s: format %s, expected %s" % (name, img.format, fmt))
    if not ok(img.size == (w, h), "%s: size %dx%d, expected %dx%d" % (name, img.width, img.height, w, h)):
        return
    rgba = img.convert("RGBA")
    if transparent:
        ok(rgba.getchannel("A").getextrema()[0] == 0,
           "%s: expected a transparent background somewhere" % name)
    if layout is None:
        return
    kind = layout[0]
    if kind in ("rows", "buttons"):
        n, rh = layout[1], layout[2]
        ok(h == n * rh, "%s: %d rows of %d expected, height is %d" % (name, n, rh, h))
        rows = [rgba.crop((0, i * rh, w, (i + 1) * rh)) for i in range(n)]
        for i in range(n):
            for j in range(i + 1, n):
                ok(rows[i].tobytes() != rows[j].tobytes(),
                   "%s: rows %d and %d are identical" % (name, i, j))
        for i, r in enumerate(rows):
            ok(r.getchannel("A").getextrema()[1] > 0, "%s: row %d is empty" % (name, i))
        if kind == "buttons":
            back = BAND if name in ON_BAND else LIGHT
            lum = [luminance(on_backdrop(r, back)) for r in rows]
            ok(lum[1] > lum[0], "%s: hover is not brighter than normal" % name)
            if n >= 3:
                ok(lum[2] < lum[1], "%s: pressed is not darker than hover" % name)
    elif kind == "frames":
        n, fw = layout[1], layout[2]
        ok(w == n * fw, "%s: %d frames of %d expected, width is %d" % (name, n, fw, w))
        frames = [rgba.crop((i * fw, 0, (i + 1) * fw, h)) for i in range(n)]
        for i in range(n):
            for j in range(i + 1, n):
                ok(frames[i].tobytes() != frames[j].tobytes(),
                   "%s: frames %d and %d are identical" % (name, i, j))
    elif kind == "cells":
        for (x, y, cw, ch) in layout[1]:
            ok(x + cw <= w and y + ch <= h, "%s: cell at y %d lies outside" % (name, y))
            cell = rgba.crop((x, y, x + cw, y + ch))
            ok(cell.getchannel("A").getextrema()[1] > 128, "%s: cell at y %d is empty" % (name, y))


def main():
    for name in sorted(EXPECTED):
        check(name, EXPECTED[name])
    if os.path.isdir(WEB):
        extra = sorted(set(os.listdir(WEB)) - set(EXPECTED))
        ok(not extra, "unexpected files in web/: %s" % ", ".join(extra))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

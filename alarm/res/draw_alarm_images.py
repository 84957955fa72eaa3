#!/usr/bin/python3
"""Draws the alarm clock's pictures and its chime, which Velalarm.rc embeds:

  Velalarm.ico         16 ... 48   program and tray icon (ICON 128)
  scrollbar.bmp       117 x 39     scroll-bar skin, 9 x 3 cells of 13 px:
                                   columns up, down, v-thumb, v-track, left,
                                   right, h-thumb, h-track, corner; rows
                                   normal, hover, pressed (BITMAP 129)
  empty_bg.png        298 x 365    content without reminders (PNG 130)
  button.png           89 x 78     wide button, rows of 26 (PNG 132)
  edit.png             17 x 51     edit icon, rows of 17 (PNG 133)
  empty_pic.png        93 x 93     empty-state picture (PNG 134)
  close.png            16 x 48     close button, rows of 16 (PNG 135)
  delete.png           17 x 51     delete icon, rows of 17 (PNG 136)
  title_icon.png       16 x 16     title icon (PNG 137)
  clock.png            58 x 162    three 58 x 54 alarm pictures; the third
                                   carries a check mark (PNG 138)
  frame.png            20 x 35     window frame pieces (PNG 139)
  ok.png               68 x 78     "确定" button, rows of 26; its label is
                                   drawn light, so the face is saturated
                                   (PNG 131)
  cancel.png           68 x 78     "取消" button, rows of 26; its label is
                                   drawn dark, so the face is light (PNG 144)
  edit_frame.png        5 x 63     task box frame: left end, middle, right
                                   end in rows of 21 (PNG 142)
  combo_arrow.bmp      17 x 24     drop arrow of the combo boxes (BITMAP 141)
  clock.mp3                        a short two-tone chime ("clock.mp3", MP3)

Run with /usr/bin/python3 (needs PIL) and lame; the output is committed.
Faces carry no labels: the windows draw their texts.  Palette: skin-style.md
(blue band #2B7DE9 to #1C5FC4, body #FAFAFA, accent orange #FF7A1A).
"""

import math
import os
import struct
import subprocess
import wave

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))

BAND_TOP = (0x2B, 0x7D, 0xE9)
BAND_BOT = (0x1C, 0x5F, 0xC4)
BAND_HI = (0x5A, 0x9B, 0xF0)
BODY = (0xFA, 0xFA, 0xFA)
BORDER = (0xC9, 0xD3, 0xDE)
SEP = (0xDD, 0xE3, 0xEA)
TEXT2 = (0x7A, 0x85, 0x94)
ACCENT = (0xFF, 0x7A, 0x1A)
GREEN = (0x2F, 0xB3, 0x6B)
RED = (0xE5, 0x48, 0x4D)
ICON_INK = (0x4A, 0x56, 0x68)
WHITE = (255, 255, 255)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def lighten(c, f=0.08):
    return mix(c, WHITE, f)


def darken(c, f=0.12):
    return mix(c, (0, 0, 0), f)


def save(img, name):
    img.save(os.path.join(HERE, name))


def frame():
    # 20 x 35: the blue title strip over rows 0-31, body below, 1 px border.
    img = Image.new("RGBA", (20, 35), BODY + (255,))
    d = ImageDraw.Draw(img)
    for y in range(32):
        d.line([(0, y), (19, y)], fill=mix(BAND_TOP, BAND_BOT, y / 31) + (255,))
    d.line([(0, 1), (19, 1)], fill=BAND_HI + (255,))
    d.line([(0, 32), (0, 34)], fill=BORDER + (255,))
    d.line([(19, 32), (19, 34)], fill=BORDER + (255,))
    d.line([(0, 34), (19, 34)], fill=BORDER + (255,))
    save(img, "frame.png")


def close_button():
    img = Image.new("RGBA", (16, 48), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for row, face in enumerate([None, RED, darken(RED)]):
        top = row * 16
        if face:
            d.rectangle([0, top, 15, top + 15], fill=face + (255,))
        shift = 1 if row == 2 else 0
        d.line([(4, top + 4 + shift), (11, top + 11 + shift)], fill=WHITE + (255,), width=2)
        d.line([(11, top + 4 + shift), (4, top + 11 + shift)], fill=WHITE + (255,), width=2)
    save(img, "close.png")


def wide_button():
    img = Image.new("RGBA", (89, 78), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for row, (top_c, bot_c) in enumerate(
        [(ACCENT, darken(ACCENT, 0.08)), (lighten(ACCENT), lighten(darken(ACCENT, 0.08))),
         (darken(ACCENT), darken(ACCENT, 0.2))]):
        top = row * 26
        for y in range(26):
            d.line([(0, top + y), (88, top + y)], fill=mix(top_c, bot_c, y / 25) + (255,))
        d.rectangle([0, top, 88, top + 25], outline=darken(ACCENT, 0.25) + (255,))
    save(img, "button.png")


def small_button(name, faces, edge):
    img = Image.new("RGBA", (68, 78), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for row, (top_c, bot_c) in enumerate(faces):
        top = row * 26
        for y in range(26):
            d.line([(0, top + y), (67, top + y)], fill=mix(top_c, bot_c, y / 25) + (255,))
        d.rectangle([0, top, 67, top + 25], outline=edge + (255,))
    save(img, name)


def ok_button():
    small_button("ok.png", [(BAND_TOP, BAND_BOT), (lighten(BAND_TOP, 0.15), lighten(BAND_BOT, 0.15)),
                            (darken(BAND_TOP), darken(BAND_BOT))], darken(BAND_BOT, 0.2))


def cancel_button():
    light = (0xEE, 0xF1, 0xF5)
    small_button("cancel.png", [(WHITE, light), (mix(WHITE, BAND_HI, 0.15), mix(light, BAND_HI, 0.15)),
                                (darken(light, 0.06), darken(light, 0.12))], BORDER)


def edit_frame():
    # Rows of 5 x 21: left end, middle, right end of a 1-pixel box.
    img = Image.new("RGBA", (5, 63), WHITE + (255,))
    d = ImageDraw.Draw(img)
    ink = BORDER + (255,)
    for row in range(3):
        top = row * 21
        d.line([(0, top), (4, top)], fill=ink)
        d.line([(0, top + 20), (4, top + 20)], fill=ink)
    d.line([(0, 0), (0, 20)], fill=ink)
    d.line([(4, 42), (4, 62)], fill=ink)
    save(img, "edit_frame.png")


def combo_arrow():
    img = Image.new("RGB", (17, 24), WHITE)
    d = ImageDraw.Draw(img)
    d.line([(0, 2), (0, 21)], fill=SEP)
    c, m = 8, 12
    d.polygon([(c - 4, m - 2), (c + 4, m - 2), (c, m + 2)], fill=(0x00, 0x9E, 0xB8))
    img.save(os.path.join(HERE, "combo_arrow.bmp"))


def row_icon(name, glyph):
    img = Image.new("RGBA", (17, 51), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for row, ink in enumerate([ICON_INK, BAND_TOP, BAND_BOT]):
        top = row * 17
        if row:
            d.rectangle([0, top, 16, top + 16], outline=ink + (255,))
        glyph(d, top, ink)
    save(img, name)


def edit_glyph(d, top, ink):
    d.line([(4, top + 12), (12, top + 4)], fill=ink + (255,), width=2)
    d.line([(3, top + 13), (5, top + 13)], fill=ink + (255,))
    d.line([(3, top + 14), (13, top + 14)], fill=ink + (255,))


def delete_glyph(d, top, ink):
    d.rectangle([5, top + 5, 11, top + 13], outline=ink + (255,))
    d.line([(3, top + 4), (13, top + 4)], fill=ink + (255,))
    d.line([(7, top + 2), (9, top + 2)], fill=ink + (255,))
    d.line([(7, top + 7), (7, top + 11)], fill=ink + (255,))
    d.line([(9, top + 7), (9, top + 11)], fill=ink + (255,))


def alarm(d, ox, oy, size, face, check=False):
    cx, cy, r = ox + size / 2, oy + size / 2 + 2, size * 0.36
    d.ellipse([ox + 2, oy + 2, ox + size * 0.3, oy + size * 0.3], fill=face + (255,))
    d.ellipse([ox + size * 0.7, oy + 2, ox + size - 2, oy + size * 0.3], fill=face + (255,))
    d.ellipse([cx - r - 3, cy - r - 3, cx + r + 3, cy + r + 3], fill=face + (255,))
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=WHITE + (255,))
    d.line([(cx, cy), (cx, cy - r * 0.7)], fill=ICON_INK + (255,), width=2)
    d.line([(cx, cy), (cx + r * 0.5, cy)], fill=ICON_INK + (255,), width=2)
    if check:
        d.line([(ox + size * 0.62, oy + size * 0.8), (ox + size * 0.74, oy + size * 0.92),
                (ox + size * 0.98, oy + size * 0.62)], fill=GREEN + (255,), width=4)


def clock_strip():
    img = Image.new("RGBA", (58, 162), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    alarm(d, 4, 4, 40, ACCENT)            # the list's picture: (0, 0, 40, 40)
    alarm(d, 4, 54 + 4, 46, BAND_TOP)     # the delete box's
    alarm(d, 4, 108 + 2, 50, ACCENT, check=True)  # the pop-up's
    save(img, "clock.png")


def title_icon():
    img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    alarm(ImageDraw.Draw(img), 0, 0, 16, WHITE)
    save(img, "title_icon.png")


def empty_state():
    bg = Image.new("RGBA", (298, 365), BODY + (255,))
    d = ImageDraw.Draw(bg)
    for y in range(0, 365, 24):
        d.line([(12, y), (285, y)], fill=mix(BODY, SEP, 0.5) + (255,))
    save(bg, "empty_bg.png")
    pic = Image.new("RGBA", (93, 93), (0, 0, 0, 0))
    d = ImageDraw.Draw(pic)
    d.ellipse([0, 0, 92, 92], fill=mix(BODY, SEP, 0.8) + (255,))
    alarm(d, 16, 14, 60, TEXT2)
    save(pic, "empty_pic.png")


def scrollbar():
    t = 13
    img = Image.new("RGB", (9 * t, 3 * t), BODY)
    d = ImageDraw.Draw(img)
    for row in range(3):
        shade = [lambda c: c, lighten, darken][row]
        y = row * t
        for col in range(9):
            x = col * t
            if col in (3, 7, 8):  # tracks and the corner
                d.rectangle([x, y, x + t - 1, y + t - 1], fill=shade(mix(BODY, SEP, 0.6)))
            elif col in (2, 6):  # thumbs
                d.rectangle([x, y, x + t - 1, y + t - 1], fill=shade(mix(BODY, SEP, 0.6)))
                d.rounded_rectangle([x + 2, y + 1, x + t - 3, y + t - 2] if col == 2 else
                                    [x + 1, y + 2, x + t - 2, y + t - 3], radius=3, fill=shade(BORDER))
            else:  # arrows
                # The body is nearly white: lightening it would leave the
                # hover look equal to the normal one, so hover takes a tint.
                face = [BODY, mix(BODY, SEP, 0.5), darken(BODY)][row]
                d.rectangle([x, y, x + t - 1, y + t - 1], fill=face)
                c = x + t // 2
                m = y + t // 2
                tri = {0: [(c - 3, m + 2), (c + 3, m + 2), (c, m - 2)],
                       1: [(c - 3, m - 2), (c + 3, m - 2), (c, m + 2)],
                       4: [(c + 2, m - 3), (c + 2, m + 3), (c - 2, m)],
                       5: [(c - 2, m - 3), (c - 2, m + 3), (c + 2, m)]}[col]
                d.polygon(tri, fill=ICON_INK)
    img.save(os.path.join(HERE, "scrollbar.bmp"))


def icon():
    img = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    alarm(d, 0, 0, 48, ACCENT)
    img.save(os.path.join(HERE, "Velalarm.ico"), sizes=[(16, 16), (32, 32), (48, 48)])


def chime():
    rate = 22050
    frames = bytearray()
    for i in range(int(rate * 1.6)):
        t = i / rate
        tone = 880.0 if t < 0.8 else 660.0
        local = t if t < 0.8 else t - 0.8
        env = math.exp(-local * 4.0)
        v = 0.45 * env * (math.sin(2 * math.pi * tone * t) + 0.3 * math.sin(4 * math.pi * tone * t))
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32000))
    wav_path = os.path.join(HERE, "chime.wav")
    with wave.open(wav_path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    subprocess.run(["lame", "--quiet", "-b", "64", "-t", "--noreplaygain", wav_path,
                    os.path.join(HERE, "clock.mp3")], check=True)
    os.remove(wav_path)


if __name__ == "__main__":
    frame()
    close_button()
    wide_button()
    row_icon("edit.png", edit_glyph)
    row_icon("delete.png", delete_glyph)
    clock_strip()
    title_icon()
    empty_state()
    scrollbar()
    ok_button()
    cancel_button()
    edit_frame()
    combo_arrow()
    icon()
    chime()

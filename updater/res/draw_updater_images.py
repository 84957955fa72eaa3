#!/usr/bin/python3
"""Draws the updater's pictures, which Velpatch.rc embeds as resources:

  update_bg.png       387 x 53  the window face (PNG resource 101)
  progress_fill.png    40 x 10  the progress fill: left cap x 0-10, middle
                                x 10-30 (stretched), right cap x 30-40 (102)
  progress_track.png  327 x 10  the empty track (103)
  Velpatch.ico        16 ... 256 the program's icon (104)

Run with /usr/bin/python3 (needs PIL); the output is the same bytes on every
run and is committed.  The palette is the one of skins/draw_skins.py: deep
blue band, light body, blue progress, WenQuanYi Micro Hei for Chinese text.

The window paints, over the face: the track at (10, 28), the fill over it,
the percentage in grey "Arial" 12 px centred in x 345-387 from y 25, and a
2 px frame line of #F7F7F7 along the outer edge.  The face leaves those
places quiet.
"""

import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
S = 4  # supersampling for curves

BAND_TOP = (0x2B, 0x7D, 0xE9)
BAND_BOT = (0x1C, 0x5F, 0xC4)
BAND_HI = (0x5A, 0x9B, 0xF0)
BODY = (0xFA, 0xFA, 0xFA)
PANEL = (0xF3, 0xF5, 0xF8)
BORDER = (0xC9, 0xD3, 0xDE)
SEP = (0xDD, 0xE3, 0xEA)
TEXT = (0x33, 0x33, 0x33)
TEXT2 = (0x7A, 0x85, 0x94)
TRACK = (0xE6, 0xEC, 0xF3)
WHITE = (255, 255, 255)

FACE_W, FACE_H = 387, 53
TRACK_X, TRACK_Y, TRACK_W, BAR_H = 10, 28, 327, 10
BAND_H = 22  # the blue strip with the title


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def vgrad(w, h, top, bottom):
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=mix(top, bottom, y / max(1, h - 1)) + (255,))
    return img


def pill(w, h, top, bottom, outline=None):
    """A rounded bar (radius h/2) with a vertical gradient, drawn at 4x."""
    big = vgrad(w * S, h * S, top, bottom)
    mask = Image.new("L", (w * S, h * S), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, w * S - 1, h * S - 1], radius=h * S // 2, fill=255)
    big.putalpha(mask)
    if outline:
        ring = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
        ImageDraw.Draw(ring).rounded_rectangle([0, 0, w * S - 1, h * S - 1], radius=h * S // 2,
                                               outline=outline + (255,), width=S)
        big.alpha_composite(ring)
    return big.resize((w, h), Image.LANCZOS)


def draw_text(img, x, cy, text, px, colour):
    """Text whose CJK glyph box is centred on cy, left edge at x."""
    font = ImageFont.truetype(CJK_FONT, px)
    box = font.getbbox("国")
    y = round(cy - (box[1] + box[3]) / 2)
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).text((x, y), text, font=font, fill=255)
    layer = Image.new("RGBA", img.size, colour + (0,))
    layer.putalpha(mask)
    img.alpha_composite(layer)


def update_mark(size, colour):
    """A down arrow into an open tray: 'a new version comes in'. Drawn on a
    16-unit grid at 4x of size, returned at size with alpha."""
    n = size * S
    u = n / 16
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    stroke = max(1, round(1.8 * u))
    c = colour + (255,)
    # shaft and head of the arrow
    d.line([(8 * u, 2.5 * u), (8 * u, 9.5 * u)], fill=c, width=stroke)
    d.polygon([(4.6 * u, 7.2 * u), (11.4 * u, 7.2 * u), (8 * u, 11 * u)], fill=c)
    # the tray
    d.line([(2.8 * u, 10 * u), (2.8 * u, 13.2 * u), (13.2 * u, 13.2 * u), (13.2 * u, 10 * u)],
           fill=c, width=stroke, joint="curve")
    return img.resize((size, size), Image.LANCZOS)


def face():
    img = Image.new("RGBA", (FACE_W, FACE_H), BODY + (255,))
    # Body: white to the panel grey, so the track stands on a calm ground.
    img.alpha_composite(vgrad(FACE_W, FACE_H - BAND_H, WHITE, PANEL), (0, BAND_H))
    # Title band with its light line under the top edge.
    img.alpha_composite(vgrad(FACE_W, BAND_H, BAND_TOP, BAND_BOT), (0, 0))
    d = ImageDraw.Draw(img)
    d.line([(0, 1), (FACE_W, 1)], fill=BAND_HI + (255,))
    # Mark and title in the band.
    mark = update_mark(14, WHITE)
    img.alpha_composite(mark, (9, (BAND_H - 14) // 2 + 1))
    draw_text(img, 29, BAND_H / 2 + 0.5, "正在更新游戏盒子，请稍候…", 12, WHITE)
    # A soft shade under the band.
    d.line([(0, BAND_H), (FACE_W, BAND_H)], fill=SEP + (255,))
    # Hint under the track, left of where the percentage stands.
    draw_text(img, TRACK_X, 45, "更新完成后将自动启动", 10, TEXT2)
    # Frame: the window draws a light 2 px line on the outermost pixel; this
    # darker line inside it keeps the edge visible on a light desktop.
    d.rectangle([1, 1, FACE_W - 2, FACE_H - 2], outline=BORDER + (255,))
    d.line([(1, 1), (FACE_W - 2, 1)], fill=mix(BAND_TOP, BAND_HI, 0.5) + (255,))
    return img.convert("RGB")


def track():
    return pill(TRACK_W, BAR_H, mix(TRACK, SEP, 0.6), TRACK, outline=mix(BORDER, TRACK, 0.3))


def fill():
    """The fill as a pill of 40 px: its ends are the caps, the flat middle
    (x 10-30) is what the window stretches."""
    bar = pill(40, BAR_H, BAND_HI, BAND_BOT)
    # A highlight along the top gives the bar some depth.
    hi = Image.new("RGBA", (40 * S, BAR_H * S), (0, 0, 0, 0))
    ImageDraw.Draw(hi).rounded_rectangle([2 * S, 1 * S, 38 * S - 1, 4 * S - 1], radius=2 * S,
                                         fill=(255, 255, 255, 70))
    bar.alpha_composite(hi.resize((40, BAR_H), Image.LANCZOS))
    return bar


def icon_tile(size):
    tile = vgrad(size, size, BAND_TOP, BAND_BOT)
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, size - 1, size - 1], radius=size // 5, fill=255)
    tile.putalpha(mask)
    mark = update_mark(size * 3 // 4, WHITE)
    tile.alpha_composite(mark, ((size - mark.width) // 2, (size - mark.height) // 2))
    return tile


def main():
    face().save(os.path.join(HERE, "update_bg.png"), optimize=True)
    fill().save(os.path.join(HERE, "progress_fill.png"), optimize=True)
    track().save(os.path.join(HERE, "progress_track.png"), optimize=True)
    # Each size drawn for itself, so the small ones stay crisp.
    sizes = [16, 24, 32, 48, 64, 256]
    frames = [icon_tile(s) for s in sizes]
    frames[-1].save(os.path.join(HERE, "Velpatch.ico"), format="ICO", sizes=[(s, s) for s in sizes],
                    append_images=frames[:-1])


if __name__ == "__main__":
    main()

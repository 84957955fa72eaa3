#!/usr/bin/python3
"""Draws every picture of the client's skin folder into skins/web/.

Run with /usr/bin/python3 (needs PIL).  The output is deterministic: the
same script gives the same bytes on every run (no randomness, no time
stamps; PNG and JPEG are written with fixed settings).

Conventions used throughout:
  * Sprite buttons hold their states as rows of the button height:
    row 0 normal, row 1 hover, row 2 pressed.  Hover lightens the face by
    8 points of lightness, pressed darkens it to 88 % and moves the glyph
    1 px down.  Check boxes hold four frames side by side.
  * Shapes with curves or diagonals are drawn at 4x and reduced with
    LANCZOS; straight, pixel-aligned lines are drawn at 1x.
  * Text is drawn at its final pixel size with WenQuanYi Micro Hei.
"""

import colorsys
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "web")

CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LATIN_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
S = 4  # supersampling factor for anti-aliased shapes

# ---------------------------------------------------------------- palette

def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)

BAND_TOP = hexc("2B7DE9")      # title band gradient, top
BAND_BOT = hexc("1C5FC4")      # title band gradient, bottom
BAND_HI = hexc("5A9BF0")       # 1 px light line under the band's top edge
BAND_EDGE = hexc("1A57B6")     # top edge of the band
SIDE = hexc("1889CF")          # window side lines (also drawn by the painter)
BODY = hexc("FAFAFA")
PANEL = hexc("F3F5F8")
SEP = hexc("DDE3EA")
TEXT = hexc("333333")
TEXT2 = hexc("7A8594")
ICON = hexc("4A5668")
ORANGE = hexc("FF7A1A")
GREEN = hexc("2FB36B")
RED = hexc("E5484D")
BORDER = hexc("C9D3DE")
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)

# Light button face (toolbar, dialog buttons): top and bottom of its gradient.
FACE_TOP = hexc("F6F8FB")
FACE_BOT = hexc("E2E8F0")
FACE_HOVER_BORDER = hexc("8DB3E8")

# Overlay faces for buttons drawn on the blue band: white 16 % brightens the
# band by about 8 points of lightness, black 12 % darkens it to 88 %.
BAND_HOVER = (255, 255, 255, 41)
BAND_PRESS = (0, 0, 0, 31)


def lighter(c, d=0.08):
    """Hover colour: lightness raised by d (HLS)."""
    h, l, s = colorsys.rgb_to_hls(c[0] / 255, c[1] / 255, c[2] / 255)
    r, g, b = colorsys.hls_to_rgb(h, min(1.0, l + d), s)
    return (round(r * 255), round(g * 255), round(b * 255), c[3])


def darker(c, f=0.88):
    """Pressed colour: 88 % of the channel values."""
    return (round(c[0] * f), round(c[1] * f), round(c[2] * f), c[3])


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(4))


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


# ------------------------------------------------------------------ fonts

_fonts = {}


def font(px, path=CJK_FONT):
    key = (path, px)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(path, px)
    return _fonts[key]


def cjk_box(px):
    """Top and bottom of a full CJK glyph drawn at y 0 (anchor 'la')."""
    b = font(px).getbbox("国")
    return b[1], b[3]


def text_width(text, px, path=CJK_FONT):
    return font(px, path).getlength(text)


def draw_text(img, x, y, text, px, color, path=CJK_FONT, stroke=0):
    """Text with its top-left at (x, y), composited in colour (alpha kept)."""
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).text((x, y), text, font=font(px, path), fill=255,
                              stroke_width=stroke, stroke_fill=255)
    if color[3] != 255:
        mask = mask.point(lambda v: v * color[3] // 255)
    layer = Image.new("RGBA", img.size, color[:3] + (0,))
    layer.putalpha(mask)
    img.alpha_composite(layer)


def text_mid(img, x, cy, text, px, color, path=CJK_FONT, stroke=0):
    """Text whose CJK glyph box is centred vertically on cy; x is its left."""
    top, bottom = cjk_box(px)
    y = round(cy - (top + bottom) / 2)
    draw_text(img, x, y, text, px, color, path, stroke)


def text_center(img, cx, cy, text, px, color, path=CJK_FONT, stroke=0):
    w = text_width(text, px, path)
    text_mid(img, round(cx - w / 2), cy, text, px, color, path, stroke)


# ------------------------------------------------------ 4x shape canvas

class Hi:
    """A transparent layer of w x h pixels drawn at S x; coordinates are
    given in final pixels (floats allowed) and scaled here."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.im = Image.new("RGBA", (w * S, h * S), CLEAR)
        self.d = ImageDraw.Draw(self.im)

    @staticmethod
    def _b(box):
        x0, y0, x1, y1 = box
        return [x0 * S, y0 * S, x1 * S - 1, y1 * S - 1]

    def rect(self, box, fill):
        self.d.rectangle(self._b(box), fill=fill)

    def rrect(self, box, r, fill=None, outline=None, width=1):
        self.d.rounded_rectangle(self._b(box), r * S, fill=fill,
                                 outline=outline,
                                 width=round(width * S) if outline else 0)

    def ellipse(self, box, fill=None, outline=None, width=1):
        self.d.ellipse(self._b(box), fill=fill, outline=outline,
                       width=round(width * S) if outline else 0)

    def circle(self, cx, cy, r, fill=None, outline=None, width=1):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def ring(self, cx, cy, r, color, width):
        """A circle stroke of the given width centred on radius r."""
        self.circle(cx, cy, r + width / 2, outline=color, width=width)

    def arc(self, cx, cy, r, start, end, color, width, caps=True):
        ro = r + width / 2
        self.d.arc(self._b((cx - ro, cy - ro, cx + ro, cy + ro)), start, end,
                   fill=color, width=round(width * S))
        if caps:
            for a in (start, end):
                t = math.radians(a)
                self.circle(cx + r * math.cos(t), cy + r * math.sin(t),
                            width / 2, fill=color)

    def line(self, pts, color, width, caps=True):
        sp = [(x * S, y * S) for x, y in pts]
        self.d.line(sp, fill=color, width=round(width * S), joint="curve")
        if caps:
            for x, y in (pts[0], pts[-1]):
                self.circle(x, y, width / 2, fill=color)

    def poly(self, pts, fill):
        self.d.polygon([(x * S, y * S) for x, y in pts], fill=fill)

    def paste_grad(self, mask_fn, top, bottom, y0=0, y1=None):
        """Fill the shape drawn by mask_fn(draw) with a vertical gradient."""
        mask = Image.new("L", self.im.size, 0)
        mask_fn(ImageDraw.Draw(mask))
        grad = vgrad(self.w * S, self.h * S, top, bottom,
                     y0 * S, (self.h if y1 is None else y1) * S)
        grad.putalpha(ImageChops.multiply(mask, grad.getchannel("A")))
        self.im.alpha_composite(grad)

    def compose(self, other):
        """Composite another Hi layer of the same size over this one."""
        self.im.alpha_composite(other.im)

    def down(self):
        return self.im.resize((self.w, self.h), Image.LANCZOS)


def vgrad(w, h, top, bottom, y0=0, y1=None):
    """A w x h image with a vertical gradient from top (at y0) to bottom (y1)."""
    if y1 is None:
        y1 = h
    col = Image.new("RGBA", (1, h))
    span = max(1, y1 - 1 - y0)
    for y in range(h):
        t = min(1.0, max(0.0, (y - y0) / span))
        col.putpixel((0, y), mix(top, bottom, t))
    return col.resize((w, h), Image.NEAREST)


def shadow(img, radius, offset, alpha):
    """A soft drop shadow of an RGBA image (returned as its own layer)."""
    a = img.getchannel("A").point(lambda v: v * alpha // 255)
    sh = Image.new("RGBA", img.size, (10, 30, 70, 0))
    sh.putalpha(a)
    sh = sh.filter(ImageFilter.GaussianBlur(radius))
    out = Image.new("RGBA", img.size, CLEAR)
    out.alpha_composite(sh.crop((0, 0, img.width - offset[0], img.height - offset[1])), offset)
    return out


def over(base, top, xy=(0, 0)):
    base.alpha_composite(top, xy)
    return base


def stack_rows(rows):
    w = rows[0].width
    h = sum(r.height for r in rows)
    out = Image.new("RGBA", (w, h), CLEAR)
    y = 0
    for r in rows:
        out.alpha_composite(r, (0, y))
        y += r.height
    return out


def stack_cols(frames):
    w = sum(f.width for f in frames)
    out = Image.new("RGBA", (w, frames[0].height), CLEAR)
    x = 0
    for f in frames:
        out.alpha_composite(f, (x, 0))
        x += f.width
    return out


def save(img, name):
    path = os.path.join(OUT, name)
    if name.endswith(".jpg"):
        img.convert("RGB").save(path, "JPEG", quality=90, subsampling=0,
                                optimize=True)
    else:
        img.save(path, "PNG", optimize=True)


# ================================================================ glyphs
# Each glyph function draws onto a Hi layer inside a box (x, y, size) in
# final pixels, with colour c and stroke width w.

def g_min(h, cx, cy, c):
    h.rect((cx - 5, cy, cx + 5, cy + 2), c)


def g_max(h, cx, cy, c):
    x0, y0 = cx - 5, cy - 5
    h.rect((x0, y0, x0 + 10, y0 + 2), c)
    h.rect((x0, y0 + 8, x0 + 10, y0 + 10), c)
    h.rect((x0, y0, x0 + 2, y0 + 10), c)
    h.rect((x0 + 8, y0, x0 + 10, y0 + 10), c)


def g_restore(h, cx, cy, c):
    # back window: top and right edges only, front window: full outline
    bx, by = cx - 2, cy - 6
    h.rect((bx, by, bx + 8, by + 2), c)
    h.rect((bx + 6, by, bx + 8, by + 8), c)
    h.rect((bx, by, bx + 2, by + 3), c)
    h.rect((bx + 5, by + 6, bx + 8, by + 8), c)
    fx, fy = cx - 5, cy - 2
    h.rect((fx, fy, fx + 8, fy + 2), c)
    h.rect((fx, fy + 6, fx + 8, fy + 8), c)
    h.rect((fx, fy, fx + 2, fy + 8), c)
    h.rect((fx + 6, fy, fx + 8, fy + 8), c)


def g_close(h, cx, cy, c, r=5, w=2):
    h.line([(cx - r, cy - r), (cx + r, cy + r)], c, w)
    h.line([(cx + r, cy - r), (cx - r, cy + r)], c, w)


def g_gear(h, cx, cy, c, r_out=7.0, r_body=5.0, r_hole=2.3, teeth=8, tw=3.0):
    for i in range(teeth):
        a = math.radians(i * 360 / teeth + 22.5)
        ca, sa = math.cos(a), math.sin(a)
        px, py = -sa, ca
        pts = []
        for rr, side in ((r_body - 0.5, -1), (r_out, -1), (r_out, 1), (r_body - 0.5, 1)):
            pts.append((cx + ca * rr + px * side * tw / 2, cy + sa * rr + py * side * tw / 2))
        h.poly(pts, c)
    h.circle(cx, cy, r_body, fill=c)
    h.circle(cx, cy, r_hole, fill=CLEAR)


def g_refresh(h, cx, cy, c, r=5.2, w=1.6):
    h.arc(cx, cy, r, 40, 320, c, w)
    # arrow head at the end of the arc (angle 320 -> pointing along the arc)
    t = math.radians(320)
    ex, ey = cx + r * math.cos(t), cy + r * math.sin(t)
    h.poly([(ex - 3.4, ey - 2.4), (ex + 2.6, ey - 3.0), (ex + 0.6, ey + 2.8)], c)


def g_key(h, cx, cy, c, w=1.6):
    h.ring(cx - 2.6, cy - 2.6, 3.0, c, w)
    h.line([(cx - 0.4, cy - 0.4), (cx + 5.6, cy + 5.6)], c, w)
    h.line([(cx + 3.2, cy + 3.2), (cx + 1.4, cy + 5.0)], c, w)
    h.line([(cx + 5.0, cy + 5.0), (cx + 3.4, cy + 6.6)], c, w)


def g_coin(h, cx, cy, c, w=1.6):
    h.ring(cx, cy, 6.0, c, w)
    # yen sign
    h.line([(cx - 2.6, cy - 3.4), (cx, cy - 0.2), (cx + 2.6, cy - 3.4)], c, 1.4)
    h.line([(cx, cy - 0.2), (cx, cy + 3.8)], c, 1.4)
    h.line([(cx - 2.4, cy + 0.8), (cx + 2.4, cy + 0.8)], c, 1.2, caps=False)
    h.line([(cx - 2.4, cy + 2.6), (cx + 2.4, cy + 2.6)], c, 1.2, caps=False)


def g_headset(h, cx, cy, c, w=1.6):
    h.arc(cx, cy + 0.5, 5.4, 180, 360, c, w)
    h.rrect((cx - 7.0, cy, cx - 3.6, cy + 5.6), 1.2, fill=c)
    h.rrect((cx + 3.6, cy, cx + 7.0, cy + 5.6), 1.2, fill=c)
    h.arc(cx + 1.2, cy + 4.0, 3.6, 20, 110, c, 1.2, caps=False)
    h.circle(cx - 0.2, cy + 7.4, 1.2, fill=c)


def g_card(h, cx, cy, c, w=1.5):
    h.rrect((cx - 7, cy - 5, cx + 7, cy + 5), 1.8, outline=c, width=w)
    h.rect((cx - 6.5, cy - 2.4, cx + 6.5, cy - 0.8), c)
    # small star in the lower right
    sx, sy, r = cx + 3.2, cy + 2.2, 2.3
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.45
        a = math.radians(-90 + i * 36)
        pts.append((sx + rr * math.cos(a), sy + rr * math.sin(a)))
    h.poly(pts, c)
    h.line([(cx - 4.6, cy + 2.4), (cx - 1.0, cy + 2.4)], c, 1.2)


def g_fullscreen(h, cx, cy, c, w=1.6):
    r, k = 6.0, 3.2
    for sx in (-1, 1):
        for sy in (-1, 1):
            x, y = cx + sx * r, cy + sy * r
            h.line([(x, y - sy * k), (x, y), (x - sx * k, y)], c, w)


def g_wrench(h, cx, cy, c, w=1.7):
    # handle from lower left to upper right, open jaw at the top right
    h.line([(cx - 5.2, cy + 5.2), (cx + 1.2, cy - 1.2)], c, 2.4)
    h.ring(cx + 3.0, cy - 3.0, 3.0, c, w)
    # open the jaw: clear a notch towards the top right
    h.poly([(cx + 3.0, cy - 3.0), (cx + 8.5, cy - 5.0), (cx + 5.0, cy - 8.5)], CLEAR)
    h.circle(cx - 5.2, cy + 5.2, 0.6, fill=CLEAR)


def g_speaker(h, cx, cy, c, on=True, w=1.5):
    x = cx - 3.5
    h.poly([(x - 3.2, cy - 2.2), (x - 0.6, cy - 2.2), (x + 2.8, cy - 5.4),
            (x + 2.8, cy + 5.4), (x - 0.6, cy + 2.2), (x - 3.2, cy + 2.2)], c)
    if on:
        h.arc(x + 3.4, cy, 3.2, -50, 50, c, w)
        h.arc(x + 3.4, cy, 6.2, -50, 50, c, w)
    else:
        h.line([(x + 5.2, cy - 2.8), (x + 10.4, cy + 2.8)], c, w)
        h.line([(x + 10.4, cy - 2.8), (x + 5.2, cy + 2.8)], c, w)


def g_scissors(h, cx, cy, c, w=1.5):
    h.ring(cx - 3.4, cy + 4.2, 2.2, c, w)
    h.ring(cx + 3.4, cy + 4.2, 2.2, c, w)
    h.line([(cx - 2.0, cy + 2.2), (cx + 3.4, cy - 7.0)], c, w)
    h.line([(cx + 2.0, cy + 2.2), (cx - 3.4, cy - 7.0)], c, w)


def g_alarm(h, cx, cy, c, w=1.6):
    h.ring(cx, cy + 1, 5.2, c, w)
    h.line([(cx, cy - 1.8), (cx, cy + 1.2), (cx + 2.2, cy + 2.6)], c, 1.4)
    h.arc(cx - 5.2, cy - 4.2, 2.4, 180, 290, c, w)
    h.arc(cx + 5.2, cy - 4.2, 2.4, 250, 360, c, w)
    h.line([(cx - 3.8, cy + 6.6), (cx - 5.0, cy + 8.0)], c, 1.4)
    h.line([(cx + 3.8, cy + 6.6), (cx + 5.0, cy + 8.0)], c, 1.4)


def g_monitor(h, cx, cy, c, w=1.5):
    h.rrect((cx - 6.5, cy - 5.5, cx + 6.5, cy + 3.5), 1.5, outline=c, width=w)
    h.line([(cx - 3, cy + 6.5), (cx + 3, cy + 6.5)], c, w)
    h.line([(cx, cy + 3.5), (cx, cy + 6.2)], c, w, caps=False)
    # arrow into the screen
    h.line([(cx - 2.6, cy - 2.2), (cx + 1.8, cy + 0.8)], c, 1.3)
    h.poly([(cx + 2.8, cy + 1.6), (cx - 0.6, cy + 1.3), (cx + 2.2, cy - 1.8)], c)


def g_bubble(h, cx, cy, c, w=1.4):
    h.rrect((cx - 5.6, cy - 4.6, cx + 5.6, cy + 3.0), 2.2, outline=c, width=w)
    h.poly([(cx - 3.0, cy + 2.6), (cx - 3.4, cy + 5.8), (cx + 0.2, cy + 2.6)], c)
    for dx in (-2.6, 0, 2.6):
        h.circle(cx + dx, cy - 0.8, 0.8, fill=c)


def g_gift(h, cx, cy, c, w=1.4):
    h.rrect((cx - 5.5, cy - 2.0, cx + 5.5, cy + 6.0), 1.0, outline=c, width=w)
    h.rect((cx - 6.5, cy - 3.6, cx + 6.5, cy - 1.0), c)
    h.rect((cx - 0.8, cy - 3.6, cx + 0.8, cy + 6.0), c)
    h.arc(cx - 2.4, cy - 5.6, 2.0, 200, 60, c, 1.3, caps=False)
    h.arc(cx + 2.4, cy - 5.6, 2.0, 120, 340, c, 1.3, caps=False)


def g_info(h, cx, cy, c, w=1.4):
    h.ring(cx, cy, 5.6, c, w)
    h.circle(cx, cy - 2.8, 0.95, fill=c)
    h.line([(cx, cy - 0.6), (cx, cy + 3.2)], c, 1.6)


def g_keyboard(h, cx, cy, c, w=1.3):
    h.rrect((cx - 7, cy - 4.5, cx + 7, cy + 4.5), 1.5, outline=c, width=w)
    for row, y in enumerate((cy - 1.8, cy + 0.6)):
        for i in range(5):
            x = cx - 4.6 + i * 2.3
            h.rect((x - 0.6, y - 0.6, x + 0.6, y + 0.6), c)
    h.rect((cx - 3.4, cy + 2.3, cx + 3.4, cy + 3.2), c)


def g_house(h, cx, cy, c):
    h.poly([(cx, cy - 5.6), (cx + 6.0, cy - 0.2), (cx - 6.0, cy - 0.2)], c)
    h.rect((cx - 4.2, cy - 1.0, cx + 4.2, cy + 5.2), c)


def g_flame(h, cx, cy, c, k=1.0):
    pts = [(0, -7.5), (1.5, -4.8), (3.8, -2.6), (5.2, 0.2), (5.4, 3.0), (4.2, 5.6),
           (2.0, 7.2), (0, 7.6), (-2.0, 7.2), (-4.2, 5.6), (-5.4, 3.0), (-5.0, 0.0),
           (-3.8, -2.4), (-3.0, 0.6), (-1.6, -2.0), (-0.8, -4.6)]
    h.poly([(cx + x * k, cy + y * k) for x, y in pts], c)


def g_gamepad(h, cx, cy, c, hole, scale=1.0):
    s = scale
    h.rrect((cx - 11 * s, cy - 6 * s, cx + 11 * s, cy + 4 * s), 5 * s, fill=c)
    h.circle(cx - 7.5 * s, cy + 3.5 * s, 4.2 * s, fill=c)
    h.circle(cx + 7.5 * s, cy + 3.5 * s, 4.2 * s, fill=c)
    # d-pad
    h.rect((cx - 8.6 * s, cy - 2.1 * s, cx - 3.4 * s, cy - 0.3 * s), hole)
    h.rect((cx - 6.9 * s, cy - 3.8 * s, cx - 5.1 * s, cy + 1.4 * s), hole)
    # buttons
    h.circle(cx + 5.0 * s, cy - 0.4 * s, 1.2 * s, fill=hole)
    h.circle(cx + 7.8 * s, cy - 2.6 * s, 1.2 * s, fill=hole)


# ============================================================ title band

def band_color(y, h=50):
    """Colour of the title band at row y (0 edge, 1 highlight, gradient)."""
    if y == 0:
        return BAND_EDGE
    if y == 1:
        return BAND_HI
    return mix(BAND_TOP, BAND_BOT, (y - 2) / (h - 3))


def draw_top():
    # Title band, 50 px high: left cap x 0-15 (drawn over the band's left end),
    # middle x 10-20 stretched across the window, right cap x 20-40.
    # Column 0 and column 39 are the window's outer edge.
    img = Image.new("RGBA", (40, 50))
    for y in range(50):
        img.paste(band_color(y), (0, y, 40, y + 1))
    for y in range(2, 50):
        edge = mix(band_color(y), SIDE, 0.6)
        img.putpixel((0, y), edge)
        img.putpixel((39, y), edge)
    return img


def draw_bottom():
    # Bottom band, 27 px high: left cap x 0-10, middle x 10-20 stretched,
    # right cap x 20-40 drawn at the window's right edge minus 10, so its
    # column 29 is the window's last column (x 30-39 fall outside).
    img = Image.new("RGBA", (40, 27))
    top, bottom = hexc("2370DA"), hexc("1A58BA")
    for y in range(27):
        c = mix(top, bottom, y / 26)
        if y == 0:
            c = hexc("1C5FC4")
        if y == 1:
            c = mix(c, BAND_HI, 0.5)
        img.paste(c, (0, y, 40, y + 1))
    for y in range(27):
        edge = SIDE if y < 26 else hexc("164FA8")
        img.putpixel((0, y), edge)
        img.putpixel((29, y), edge)
    for x in range(40):
        img.putpixel((x, 26), hexc("164FA8"))
    return img


def band_button(w, h, glyph, close=False, rows=3):
    """Title-band button: transparent face, white glyph; hover brightens the
    band (close turns red), pressed darkens it and moves the glyph down."""
    out = []
    for st in range(rows):
        hi = Hi(w, h)
        if st == 1:
            hi.rrect((0, 0, w, h), 3, fill=RED if close else BAND_HOVER)
        elif st == 2:
            hi.rrect((0, 0, w, h), 3, fill=darker(RED) if close else BAND_PRESS)
        g = Hi(w, h)
        glyph(g, w / 2, h / 2 + (1 if st == 2 else 0), WHITE)
        hi.compose(g)
        out.append(hi.down())
    return stack_rows(out)


def draw_title_buttons():
    # Title buttons are 30 x 26, three rows; centre of the glyph (15, 13).
    res = {}
    res["min.png"] = band_button(30, 26, lambda g, x, y, c: g_min(g, x, y, c))
    res["max.png"] = band_button(30, 26, lambda g, x, y, c: g_max(g, x, y, c))
    res["maxnomal.png"] = band_button(30, 26, lambda g, x, y, c: g_restore(g, x, y, c))
    res["close.png"] = band_button(30, 26, lambda g, x, y, c: g_close(g, x, y, c), close=True)
    res["option.png"] = band_button(30, 26, lambda g, x, y, c: g_gear(g, x, y, c))
    return res


def draw_feedback():
    # Feedback link in the title band: 66 x 14 per row (three rows); speech
    # bubble and "意见反馈" in white.  66 px puts the close button's right
    # edge 6 px inside the window (feedback starts at W - 197).
    w, h = 66, 14
    rows = []
    for st in range(3):
        img = Image.new("RGBA", (w, h), CLEAR)
        face = Hi(w, h)
        if st == 1:
            face.rrect((0, 0, w, h), 3, fill=BAND_HOVER)
        elif st == 2:
            face.rrect((0, 0, w, h), 3, fill=BAND_PRESS)
        over(img, face.down())
        dy = 1 if st == 2 else 0
        col = with_alpha(WHITE, 225 if st == 0 else 255)
        g = Hi(w, h)
        g_bubble(g, 9, 7 + dy, col)
        over(img, g.down())
        text_mid(img, 17, 7 + dy, "意见反馈", 12, col)
        rows.append(img)
    return stack_rows(rows)


def draw_boss():
    # Boss-key button on the bottom band: 110 x 19 per row, three rows.
    w, h = 110, 19
    rows = []
    label = "老板键 F10"
    for st in range(3):
        img = Image.new("RGBA", (w, h), CLEAR)
        face = Hi(w, h)
        if st == 0:
            face.rrect((0.5, 0.5, w - 0.5, h - 0.5), 3, outline=(255, 255, 255, 70), width=1)
        elif st == 1:
            face.rrect((0, 0, w, h), 3, fill=BAND_HOVER, outline=(255, 255, 255, 110), width=1)
        else:
            face.rrect((0, 0, w, h), 3, fill=BAND_PRESS, outline=(255, 255, 255, 60), width=1)
        over(img, face.down())
        dy = 1 if st == 2 else 0
        tw = 16 + 4 + text_width(label, 12)
        x0 = round((w - tw) / 2)
        g = Hi(w, h)
        g_keyboard(g, x0 + 8, 9.5 + dy, WHITE)
        over(img, g.down())
        text_mid(img, x0 + 20, 9.5 + dy, label, 12, WHITE)
        rows.append(img)
    return stack_rows(rows)


def draw_rightbottom():
    # Size grip, drawn at its own size into 8 x 8: three diagonal rows of dots.
    hi = Hi(8, 8)
    for (x, y) in ((6.5, 2.5), (6.5, 4.5), (4.5, 4.5), (6.5, 6.5), (4.5, 6.5), (2.5, 6.5)):
        hi.circle(x, y, 0.9, fill=(255, 255, 255, 200))
    return hi.down()


def draw_titbg():
    # Decoration of the title band, 700 x 47, drawn at (W - 750, 2): soft
    # light beams and circles, fading in from the left.
    w, h = 700, 47
    hi = Hi(w, h)
    light = lambda a: (255, 255, 255, a)
    for cx, cy, r, a in ((430, 8, 38, 14), (520, 40, 26, 12), (600, 6, 20, 16),
                         (660, 30, 44, 10), (350, 36, 18, 12), (250, 14, 12, 12)):
        hi.circle(cx, cy, r, fill=light(a))
    # beams
    beams = Hi(w, h)
    for x, wd, a in ((300, 18, 14), (330, 6, 18), (470, 30, 12), (505, 8, 16), (560, 14, 10)):
        beams.poly([(x, 0), (x + wd, 0), (x + wd - 28, h), (x - 28, h)], light(a))
    hi.compose(beams)
    # sparkles
    for x, y, r in ((380, 12, 2.4), (455, 30, 1.8), (540, 16, 2.2), (620, 38, 1.6), (300, 26, 1.6)):
        hi.poly([(x, y - r * 2), (x + r * 0.5, y - r * 0.5), (x + r * 2, y), (x + r * 0.5, y + r * 0.5),
                 (x, y + r * 2), (x - r * 0.5, y + r * 0.5), (x - r * 2, y), (x - r * 0.5, y - r * 0.5)],
                light(90))
    img = hi.down()
    # fade in from the left and out towards the title buttons
    a = img.getchannel("A")
    ramp = Image.new("L", (w, 1))
    for x in range(w):
        t = min(1.0, x / 220) * (1.0 if x < 520 else max(0.35, 1 - (x - 520) / 260))
        ramp.putpixel((x, 0), round(255 * t))
    ramp = ramp.resize((w, h))
    img.putalpha(ImageChops.multiply(a, ramp))
    return img


def draw_logo():
    # Logo, 62 x 72 at (25, 5): an orange badge with a white game pad that
    # overlaps the band and the toolbar, and a blue name ribbon beneath.
    w, h = 62, 72
    hi = Hi(w, h)
    badge = Hi(w, h)
    badge.rrect((5, 2, 57, 54), 14, fill=WHITE)
    inner = Hi(w, h)
    inner.paste_grad(lambda d: d.rounded_rectangle([7.5 * S, 4.5 * S, 54.5 * S - 1, 51.5 * S - 1], 12 * S, fill=255),
                     hexc("FFA34A"), hexc("FF6A10"), 4, 52)
    badge.compose(inner)
    # a soft highlight over the upper half
    shine = Hi(w, h)
    shine.paste_grad(lambda d: d.rounded_rectangle([9 * S, 6 * S, 53 * S - 1, 28 * S - 1], 10 * S, fill=255),
                     (255, 255, 255, 70), (255, 255, 255, 0), 6, 28)
    badge.compose(shine)
    g_gamepad(badge, 31, 28, WHITE, hexc("FF8A2E"), scale=1.45)
    # ribbon
    rib = Hi(w, h)
    rib.rrect((1, 55, 61, 71), 4, fill=WHITE)
    rib.paste_grad(lambda d: d.rounded_rectangle([2 * S, 56 * S, 60 * S - 1, 70 * S - 1], 3 * S, fill=255),
                   BAND_TOP, BAND_BOT, 56, 70)
    sh = shadow(badge.im, 3 * S, (0, 2 * S), 110)
    hi.im.alpha_composite(sh)
    hi.compose(badge)
    sh2 = shadow(rib.im, 2 * S, (0, 1 * S), 90)
    hi.im.alpha_composite(sh2)
    hi.compose(rib)
    img = hi.down()
    label = "VELBOX"
    tw = text_width(label, 10, LATIN_BOLD)
    draw_text(img, round((w - tw) / 2), 57, label, 10, WHITE, LATIN_BOLD)
    return img


def draw_shade():
    # Toolbar band: the painter stretches column x 0, y 1-37 (36 rows) across
    # the window at y 50-86.  Image 4 x 38; rows 0 and 37 repeat neighbours.
    img = Image.new("RGBA", (4, 38))
    for y in range(1, 37):
        c = mix(WHITE, hexc("ECF1F7"), (y - 1) / 34)
        if y == 36:
            c = SEP
        img.paste(c, (0, y, 4, y + 1))
    img.paste(img.getpixel((0, 1)), (0, 0, 4, 1))
    img.paste(img.getpixel((0, 36)), (0, 37, 4, 38))
    return img


def draw_tab():
    # Tab face 109 x 56: row 0 (y 0-28) selected, row 1 (y 28-56) not
    # selected; left cap x 0-10, middle from x 10, right cap x 99-109.
    # The selected face is white and joins the toolbar band below it; the
    # others are a light veil over the blue band (their text is white).
    w, h = 109, 28
    sel = Hi(w, h)
    sel.rrect((0, 0, w, h + 6), 5, fill=WHITE)
    sel_img = sel.down()
    # a faint blue edge so the tab stands off the band
    edge = Hi(w, h)
    edge.rrect((0, 0, w, h + 6), 5, outline=hexc("B9D4F6"), width=1)
    e = edge.down()
    base = sel_img.copy()
    base.alpha_composite(e)
    # keep the bottom row pure white so it merges with the toolbar band
    for x in range(1, w - 1):
        base.putpixel((x, h - 1), WHITE)
    un = Hi(w, h)
    un.rrect((0, 0, w, h + 6), 5, fill=(255, 255, 255, 34), outline=(255, 255, 255, 60), width=1)
    un_img = un.down()
    return stack_rows([base, un_img])


def draw_closet():
    # Tab close box 13 x 13: y 0 normal (grey cross), y 13 hover (red disc).
    n = Hi(13, 13)
    g_close(n, 6.5, 6.5, hexc("8A97A8"), r=3.0, w=1.5)
    hv = Hi(13, 13)
    hv.circle(6.5, 6.5, 6.3, fill=RED)
    g_close(hv, 6.5, 6.5, WHITE, r=2.6, w=1.5)
    return stack_rows([n.down(), hv.down()])


def draw_firstfip():
    # 16 x 16 icon of the first (game-centre) tab: orange tile, white house.
    hi = Hi(16, 16)
    hi.paste_grad(lambda d: d.rounded_rectangle([0, 0, 16 * S - 1, 16 * S - 1], 4 * S, fill=255),
                  hexc("FF9A3C"), hexc("FF6E12"))
    g_house(hi, 8, 8.3, WHITE)
    hi.rect((7, 10.5, 9, 13.5), hexc("FF7F22"))
    return hi.down()


# ================================================================ toolbar

def light_face(w, h, st, border_hover=FACE_HOVER_BORDER, top=FACE_TOP, bottom=FACE_BOT,
               border=BORDER, r=4):
    """A light rounded face with a 1 px border in state st."""
    if st == 1:
        top, bottom, border = lighter(top), lighter(bottom), border_hover
    elif st == 2:
        top, bottom, border = darker(top), darker(bottom), darker(border)
    hi = Hi(w, h)
    hi.rrect((0, 0, w, h), r, fill=border)
    hi.paste_grad(lambda d: d.rounded_rectangle([1 * S, 1 * S, (w - 1) * S - 1, (h - 1) * S - 1],
                                                (r - 1) * S, fill=255), top, bottom, 1, h - 1)
    img = hi.down()
    if st == 2:
        # inner shadow along the top edge of a pressed face
        sh = Image.new("RGBA", (w, h), CLEAR)
        d = ImageDraw.Draw(sh)
        d.line([(r, 1), (w - r - 1, 1)], fill=(0, 0, 0, 28))
        img.alpha_composite(sh)
    return img


def draw_toolbtn(w):
    # Toolbar button face w x 24, three rows (normal, hover, pressed).
    return stack_rows([light_face(w, 24, st) for st in range(3)])


def icon_cell(w, h, glyph, label, color, label_color=None, px=12, icon=14):
    """One icon cell: a line glyph and a short label, centred in w x h.
    The label keeps 12 px where it fits; the glyph shrinks first."""
    label_color = label_color or color
    gap = 3
    tw = text_width(label, px)
    while icon + gap + tw > w and icon > 11:
        icon -= 1
        gap = 2
    while icon + gap + tw > w and px > 11:
        px -= 1
        tw = text_width(label, px)
    total = icon + gap + tw
    x0 = (w - total) / 2
    cy = h / 2
    img = Image.new("RGBA", (w, h), CLEAR)
    hi = Hi(w, h)
    glyph(hi, x0 + icon / 2, cy, color, icon / 14)
    over(img, hi.down())
    text_mid(img, round(x0 + icon + gap), cy, label, px, label_color)
    return img


def scaled(fn):
    """Wrap a glyph drawn for a 14 px box so it can be drawn at other sizes."""
    def run(hi, cx, cy, c, k):
        # draw in a 20 x 20 canvas, then scale it about the centre
        tmp = Hi(20, 20)
        fn(tmp, 10, 10, c)
        im = tmp.im
        if k != 1:
            n = round(20 * S * k)
            im = im.resize((n, n), Image.LANCZOS)
        hi.im.alpha_composite(im, (round(cx * S - im.width / 2), round(cy * S - im.height / 2)))
    return run


def draw_subbar():
    # Icons of the left toolbar buttons, cells 50 x 18 at y 0 refresh,
    # 18 activation, 36 pay, 54 customer service, 72 newbie card
    # (drawn 1:1 into the button's inset 50 x 18).
    cells = [
        (g_refresh, "刷新", ICON),
        (g_key, "激活", ICON),
        (g_coin, "充值", ORANGE),
        (g_headset, "客服", ICON),
        (g_card, "新手卡", ICON),
    ]
    rows = [icon_cell(50, 18, scaled(fn), label, col) for fn, label, col in cells]
    return stack_rows(rows)


def draw_toolbar_icons():
    # Icons of the right toolbar buttons: cells 50 x 17 at y 0 full screen,
    # 17 repair, 34 sound on, 51 sound off, 85 capture, 102 alarm clock; the
    # game-shortcut cell is 71 x 17 at y 68.  Image 71 x 119.
    img = Image.new("RGBA", (71, 119), CLEAR)
    cells = [
        (0, g_fullscreen, "全屏", ICON, ICON),
        (17, g_wrench, "修复", ICON, ICON),
        (34, lambda h, x, y, c: g_speaker(h, x, y, c, True), "声音开", ICON, ICON),
        (51, lambda h, x, y, c: g_speaker(h, x, y, c, False), "声音关", ICON, ICON),
        (85, g_scissors, "截图", ICON, ICON),
        (102, g_alarm, "闹钟", ORANGE, ICON),
    ]
    for y, fn, label, col, lcol in cells:
        img.alpha_composite(icon_cell(50, 17, scaled(fn), label, col, lcol), (0, y))
    img.alpha_composite(icon_cell(71, 17, scaled(g_monitor), "发送到桌面", ICON), (0, 68))
    return img


def draw_werwre():
    # Daily sign-in button 63 x 24, ten rows, one per blink step: row 0 is
    # the resting face (shown during the 2 s pause); rows 1-9 sweep a shine
    # from left to right with a short glow.
    w, h = 63, 24
    rows = []
    label = "签到"
    for step in range(10):
        glow = math.sin(step / 10 * math.pi)
        top = lighter(hexc("FF9A3C"), 0.06 * glow)
        bottom = lighter(hexc("FF6A10"), 0.06 * glow)
        hi = Hi(w, h)
        hi.rrect((0, 0, w, h), 4, fill=hexc("E9600E"))
        hi.paste_grad(lambda d: d.rounded_rectangle([1 * S, 1 * S, (w - 1) * S - 1, (h - 1) * S - 1],
                                                    3 * S, fill=255), top, bottom, 1, h - 1)
        if step:
            sh = Hi(w, h)
            x = -16 + (step - 1) * (w + 8) / 8
            sh.poly([(x + 8, 1), (x + 18, 1), (x + 10, h - 1), (x, h - 1)], (255, 255, 255, 120))
            sh.poly([(x + 21, 1), (x + 24, 1), (x + 16, h - 1), (x + 13, h - 1)], (255, 255, 255, 80))
            # clip the shine to the face
            mask = Image.new("L", sh.im.size, 0)
            ImageDraw.Draw(mask).rounded_rectangle([1 * S, 1 * S, (w - 1) * S - 1, (h - 1) * S - 1], 3 * S, fill=255)
            sh.im.putalpha(ImageChops.multiply(sh.im.getchannel("A"), mask))
            hi.compose(sh)
        g = Hi(w, h)
        tw = text_width(label, 12)
        total = 14 + 4 + tw
        x0 = (w - total) / 2
        g_gift(g, x0 + 7, 12, WHITE)
        hi.compose(g)
        img = hi.down()
        text_mid(img, round(x0 + 18), 12, label, 12, WHITE)
        rows.append(img)
    return stack_rows(rows)


def draw_first():
    # Promotion area picture 114 x 36 (painter draws the second row):
    # a flame and "热门推荐" in the accent colour, chevrons towards the
    # partner buttons.  Row 0 is the same picture in quiet grey.
    w, h = 114, 36
    rows = []
    for active in (False, True):
        col = ORANGE if active else hexc("A7B0BC")
        img = Image.new("RGBA", (w, h), CLEAR)
        hi = Hi(w, h)
        g_flame(hi, 14, 17.5, col)
        hi.poly([(14, 17.5), (15.6, 20.2), (15.6, 22.4), (14, 24), (12.4, 22.4), (12.4, 20.2)], WHITE)
        for i, x in enumerate((95, 101)):
            hi.line([(x, 13), (x + 4, 18), (x, 23)], with_alpha(col, 150 + 60 * i), 1.6)
        over(img, hi.down())
        text_mid(img, 26, 18, "热门推荐", 14, col, stroke=0)
        rows.append(img)
    return stack_rows(rows)


# Promotion buttons have no face until the mouse is over them; the hover
# face is white with a warm border, the pressed face that at 88 %.
PROMO_TOP = hexc("FFFFFF")
PROMO_BOT = hexc("FFF9F3")
PROMO_BORDER = hexc("FFD3B0")


def draw_promo(letter, tile_top, tile_bot, name):
    # Partner promotion button 114 x 36, three rows (normal, hover, pressed).
    # The text stays above y 30: the download bar is drawn at y 32-37,
    # x 18-98 of the button.
    w, h = 114, 36
    rows = []
    for st in range(3):
        img = Image.new("RGBA", (w, h), CLEAR)
        if st == 1:
            over(img, light_face(w, h, 0, top=PROMO_TOP, bottom=PROMO_BOT, border=PROMO_BORDER))
        elif st == 2:
            over(img, light_face(w, h, 0, top=darker(PROMO_TOP), bottom=darker(PROMO_BOT),
                                 border=darker(PROMO_BORDER)))
        dy = 1 if st == 2 else 0
        hi = Hi(w, h)
        hi.paste_grad(lambda d: d.rounded_rectangle([4 * S, (4 + dy) * S, 30 * S - 1, (30 + dy) * S - 1],
                                                    6 * S, fill=255), tile_top, tile_bot, 4 + dy, 30 + dy)
        over(img, hi.down())
        tw = text_width(letter, 16, LATIN_BOLD)
        draw_text(img, round(17 - tw / 2), 7 + dy, letter, 16, WHITE, LATIN_BOLD)
        text_mid(img, 36, 10 + dy, name, 12, TEXT)
        text_mid(img, 36, 24 + dy, "免费下载 ›", 12, ORANGE)
        rows.append(img)
    return stack_rows(rows)


def draw_free():
    # "free.png" is loaded but not drawn by the main window; a 40 x 20
    # accent tag "免费" keeps it a sensible picture.
    hi = Hi(40, 20)
    hi.rrect((0, 0, 40, 20), 4, fill=ORANGE)
    img = hi.down()
    text_center(img, 20, 10, "免费", 12, WHITE)
    return img


def draw_progressthin():
    # Download bar 40 x 10: y 0-5 track, y 5-10 fill; caps x 0-5 and
    # 35-40, middle x 5-35 (stretched).
    hi = Hi(40, 10)
    hi.rrect((0, 0, 40, 5), 2.5, fill=SEP)
    hi.paste_grad(lambda d: d.rounded_rectangle([0, 5 * S, 40 * S - 1, 10 * S - 1], 2.5 * S, fill=255),
                  hexc("45C97F"), GREEN, 5, 10)
    return hi.down()


def draw_titlebar():
    # Title labels of the client's dialogs, 90 x 18 each, white on the
    # dialog's blue strip: y 0 settings, 18 daily sign-in, 36 activation,
    # 54 game repair, 72 message / notice.  Image 90 x 90.
    labels = [
        (lambda h, x, y, c: g_gear(h, x, y, c, r_out=6.4, r_body=4.6, r_hole=2.1, tw=2.8), "系统设置"),
        (g_gift, "每日签到"),
        (g_key, "账号激活"),
        (g_wrench, "游戏修复"),
        (g_info, "温馨提示"),
    ]
    rows = []
    for fn, text in labels:
        img = Image.new("RGBA", (90, 18), CLEAR)
        hi = Hi(90, 18)
        fn(hi, 8, 9, WHITE)
        over(img, hi.down())
        text_mid(img, 20, 9, text, 13, WHITE)
        rows.append(img)
    return stack_rows(rows)


# ================================================================ dialogs

def draw_message():
    # Skinned dialog frame 20 x 35, cut into eight pieces by the dialogs:
    # rows 0-31 the blue title strip (corners x 0-6 and 14-20, middle
    # x 6-14 stretched); columns 0-1 and 18-19 of rows 4-13 are stretched
    # down the sides; rows 33-34 of x 6-14 along the bottom; 3 x 3 corners
    # at (0, 32) and (17, 32).  The body inside is filled by the dialog.
    img = Image.new("RGBA", (20, 35), BODY)
    dark = BAND_BOT
    for y in range(32):
        if y == 0:
            c = BAND_EDGE
        elif y == 1:
            c = BAND_HI
        else:
            c = mix(BAND_TOP, BAND_BOT, (y - 2) / 29)
        img.paste(c, (0, y, 20, y + 1))
    for y in range(1, 32):
        img.putpixel((0, y), mix(img.getpixel((1, y)), dark, 0.8))
        img.putpixel((19, y), mix(img.getpixel((18, y)), dark, 0.8))
    # The left side is columns 0-1 of rows 4-13 (dark line, strip blue); the
    # bottom uses the same pair of lines, rows 33 and 34.  On the right the
    # body fill covers column 18, leaving the dark line of column 19.
    edge_in = img.getpixel((1, 8))
    for x in range(20):
        img.putpixel((x, 32), BODY)
        img.putpixel((x, 33), edge_in)
        img.putpixel((x, 34), dark)
    for y in (32, 33):
        img.putpixel((0, y), dark)
        img.putpixel((1, y), edge_in)
        img.putpixel((19, y), dark)
    return img


def draw_closem():
    # Dialog close button 30 x 30, two rows (normal, hover): white cross on
    # the blue strip, red face on hover.
    rows = []
    for st in range(2):
        hi = Hi(30, 30)
        if st == 1:
            hi.rrect((0, 0, 30, 30), 3, fill=RED)
        g_close(hi, 15, 15, WHITE, r=5, w=2)
        rows.append(hi.down())
    return stack_rows(rows)


def draw_btn():
    # Dialog button face 89 x 26, two rows (normal, hover); the dialog draws
    # its label in dark text.
    return stack_rows([light_face(89, 26, st) for st in range(2)])


def draw_checkm():
    # Check box 14 x 14, four frames side by side: unchecked, unchecked
    # under the mouse, checked, checked under the mouse.
    frames = []
    for st in range(4):
        hi = Hi(14, 14)
        checked = st >= 2
        hover = st % 2 == 1
        if checked:
            fill = lighter(BAND_TOP) if hover else BAND_TOP
            hi.rrect((0, 0, 14, 14), 3, fill=darker(fill, 0.92))
            hi.rrect((1, 1, 13, 13), 2, fill=fill)
            hi.line([(3.6, 7.2), (6.0, 9.6), (10.4, 4.6)], WHITE, 1.8)
        else:
            hi.rrect((0, 0, 14, 14), 3, fill=BAND_TOP if hover else BORDER)
            hi.rrect((1, 1, 13, 13), 2, fill=hexc("EEF4FC") if hover else WHITE)
        frames.append(hi.down())
    return stack_cols(frames)


def blue_face(w, h, st, r=4):
    """A blue rounded face in state st for white labels: the primary button."""
    top, bottom, border = lighter(BAND_TOP, 0.12), BAND_TOP, BAND_EDGE
    if st == 1:
        top, bottom = lighter(top), lighter(bottom)
    elif st == 2:
        top, bottom, border = darker(top), darker(bottom), darker(border)
    hi = Hi(w, h)
    hi.rrect((0, 0, w, h), r, fill=border)
    hi.paste_grad(lambda d: d.rounded_rectangle([1 * S, 1 * S, (w - 1) * S - 1, (h - 1) * S - 1],
                                                (r - 1) * S, fill=255), top, bottom, 1, h - 1)
    return hi.down()


def draw_btnno():
    # Secondary pop-up button 89 x 26 (the player's "close", the repair
    # box's "cancel"), three rows (normal, hover, pressed); the dialog draws
    # its label in dark text.
    return stack_rows([light_face(89, 26, st) for st in range(3)])


def draw_btnyes():
    # Primary pop-up button 89 x 25 (the newbie card's "copy", the repair
    # box's "repair"), three rows (normal, hover, pressed); the dialog draws
    # its label in white.
    return stack_rows([blue_face(89, 25, st) for st in range(3)])


def draw_progress():
    # The repair box's progress bar 31 x 28: y 0-14 the fill, y 14-28 the
    # track; each a 5 px left cap at x 0, a 10 px middle at x 10 (stretched)
    # and a 5 px right cap at x 26.
    img = Image.new("RGBA", (31, 28), CLEAR)
    for y0, top, bottom in ((0, hexc("45C97F"), GREEN), (14, hexc("E9EDF2"), SEP)):
        hi = Hi(31, 14)
        hi.paste_grad(lambda d: d.rounded_rectangle([0, 0, 31 * S - 1, 14 * S - 1], 5 * S, fill=255),
                      top, bottom, 0, 14)
        row = hi.down()
        # The middle piece is one plain column pattern, so that stretching keeps it even.
        mid = row.crop((13, 0, 14, 14)).resize((16, 14))
        row.paste(mid, (5, 0))
        img.paste(row, (0, y0))
    return img


# ======================================================= capture toolbar

def g_pen(h, cx, cy, c, w=1.5):
    # a pencil leaning to the right, tip at the bottom left
    h.line([(cx - 4.6, cy + 4.6), (cx + 3.4, cy - 3.4)], c, w + 1.4)
    h.poly([(cx - 6.2, cy + 6.2), (cx - 5.6, cy + 3.0), (cx - 3.0, cy + 5.6)], c)
    h.line([(cx + 2.2, cy - 5.4), (cx + 5.4, cy - 2.2)], c, w)


def g_save(h, cx, cy, c, w=1.4):
    # a floppy disk: outline, shutter and label
    x0, y0, x1, y1 = cx - 6, cy - 6, cx + 6, cy + 6
    h.line([(x0, y0), (x1 - 2.5, y0), (x1, y0 + 2.5), (x1, y1), (x0, y1), (x0, y0)], c, w, caps=False)
    h.rect((cx - 3, y0, cx + 3, y0 + 4), c)
    h.rect((cx - 3.5, cy + 1.5, cx + 3.5, y1), c)


def g_check(h, cx, cy, c, w=1.8):
    h.line([(cx - 4.5, cy + 0.2), (cx - 1.2, cy + 3.4), (cx + 4.6, cy - 3.6)], c, w)


def draw_shot():
    # Capture toolbar sprites, 42 x 96: the finish face (check and "完成")
    # at (0, 0, 42, 24); cancel, save and pen icons 21 x 24 at x 12 and
    # y 24, 48 and 72.
    img = Image.new("RGBA", (42, 96), CLEAR)
    face = Hi(42, 24)
    face.rrect((1, 2, 41, 22), 3, fill=BAND_TOP)
    g_check(face, 9, 12, WHITE)
    over(img, face.down())
    text_mid(img, 16, 12, "完成", 11, WHITE)
    for y, fn, col in ((24, g_close, RED), (48, g_save, ICON), (72, g_pen, ICON)):
        hi = Hi(21, 24)
        if fn is g_close:
            g_close(hi, 10.5, 12, col, r=4.5, w=1.8)
        else:
            fn(hi, 10.5, 12, col)
        img.alpha_composite(hi.down(), (12, y))
    return img


def draw_shotbut():
    # Capture toolbar hover backgrounds, 48 x 48: small button 21 x 24 at
    # (0, 0), finish button 48 x 24 at (0, 24).
    img = Image.new("RGBA", (48, 48), CLEAR)
    small = Hi(21, 24)
    small.rrect((0, 1, 21, 23), 3, fill=FACE_HOVER_BORDER)
    small.rrect((1, 2, 20, 22), 2, fill=lighter(hexc("DCEBFB")))
    img.alpha_composite(small.down(), (0, 0))
    wide = Hi(48, 24)
    wide.rrect((0, 1, 48, 23), 3, fill=darker(BAND_TOP))
    img.alpha_composite(wide.down(), (0, 24))
    return img


def draw_shotpl():
    # Capture toolbar separator, 2 x 22: a dark and a light line.
    img = Image.new("RGBA", (2, 22), CLEAR)
    d = ImageDraw.Draw(img)
    d.line([(0, 0), (0, 21)], fill=BORDER)
    d.line([(1, 0), (1, 21)], fill=WHITE)
    return img


# =============================================================== pictures

def draw_net():
    # Offline picture of a web tab, 280 x 200, centred on the white page.
    # The dialog makes its lower right part from (185, 130) the retry area,
    # so the retry button sits there.
    w, h = 280, 200
    img = Image.new("RGBA", (w, h), WHITE)
    hi = Hi(w, h)
    # soft ground shadow
    hi.ellipse((70, 92, 210, 104), fill=hexc("EEF2F7"))
    # browser window
    hi.rrect((78, 10, 202, 96), 8, fill=hexc("DCE6F2"))
    hi.rrect((80, 12, 200, 94), 7, fill=WHITE)
    hi.rrect((80, 12, 200, 30), 7, fill=hexc("EAF1FA"))
    hi.rect((80, 24, 200, 30), hexc("EAF1FA"))
    for i, c in enumerate((RED, hexc("F5B342"), GREEN)):
        hi.circle(91 + i * 8, 21, 2.4, fill=c)
    hi.rrect((118, 17, 192, 25), 4, fill=WHITE)
    # broken cloud with a cross
    cloud = hexc("9DB8DA")
    hi.circle(128, 64, 10, fill=cloud)
    hi.circle(142, 56, 14, fill=cloud)
    hi.circle(157, 64, 10, fill=cloud)
    hi.rrect((118, 60, 167, 74), 7, fill=cloud)
    hi.circle(164, 72, 9, fill=WHITE)
    hi.circle(164, 72, 7.5, fill=RED)
    g_close(hi, 164, 72, WHITE, r=3, w=1.8)
    # unplugged cable under the window
    hi.line([(60, 120), (84, 120), (92, 112)], hexc("B9C6D6"), 2.2)
    hi.rrect((92, 104, 104, 116), 2, fill=hexc("B9C6D6"))
    hi.line([(216, 120), (196, 120), (190, 113)], hexc("B9C6D6"), 2.2)
    hi.rrect((178, 104, 190, 116), 2, fill=hexc("B9C6D6"))
    hi.rect((174, 107, 178, 109), hexc("B9C6D6"))
    hi.rect((174, 111, 178, 113), hexc("B9C6D6"))
    for a in (-40, 0, 40):
        t = math.radians(a)
        hi.line([(141 + 7 * math.cos(t), 110 + 7 * math.sin(t)),
                 (141 + 12 * math.cos(t), 110 + 12 * math.sin(t))], ORANGE, 1.6)
        hi.line([(141 - 7 * math.cos(t), 110 + 7 * math.sin(t)),
                 (141 - 12 * math.cos(t), 110 + 12 * math.sin(t))], ORANGE, 1.6)
    # retry button in the retry area
    hi.rrect((192, 156, 272, 184), 5, fill=BAND_TOP)
    g_refresh(hi, 208, 170, WHITE, r=4.4, w=1.6)
    over(img, hi.down())
    text_center(img, 140, 138, "网络连接失败，请点击重试", 14, TEXT)
    text_mid(img, 12, 170, "请检查网线或无线网络", 12, TEXT2)
    text_mid(img, 219, 170, "重试", 13, WHITE)
    return img


def draw_guide():
    # First-run guide 1030 x 720, stretched to the window; a click anywhere
    # starts, a click in (93, 141)-(225, 184) also opens the daily sign-in.
    W, H = 1030, 720
    img = vgrad(W, H, hexc("2E84EE"), hexc("1C5FC4"))
    deco = Hi(W, H)
    for cx, cy, r, a in ((880, 120, 160, 18), (960, 560, 220, 14), (120, 640, 180, 14),
                         (560, 60, 60, 16), (300, 420, 40, 12), (760, 330, 24, 20)):
        deco.circle(cx, cy, r, fill=(255, 255, 255, a))
    for x, y, r in ((640, 150, 5), (930, 300, 4), (250, 560, 4), (470, 630, 5), (80, 330, 3.5)):
        deco.poly([(x, y - r * 2), (x + r * 0.45, y - r * 0.45), (x + r * 2, y), (x + r * 0.45, y + r * 0.45),
                   (x, y + r * 2), (x - r * 0.45, y + r * 0.45), (x - r * 2, y), (x - r * 0.45, y - r * 0.45)],
                  (255, 255, 255, 150))
    img.alpha_composite(deco.down())

    # welcome card
    card = Hi(W, H)
    card.rrect((60, 110, 970, 660), 18, fill=WHITE)
    card_img = card.down()
    img.alpha_composite(shadow(card_img, 12, (0, 8), 90))
    img.alpha_composite(card_img)

    # header on the band above the card
    logo = draw_logo()
    img.alpha_composite(logo.resize((62, 72), Image.LANCZOS), (60, 20))
    draw_text(img, 138, 30, "欢迎使用 Velbox 游戏盒", 30, WHITE, stroke=1)
    draw_text(img, 140, 72, "海量精品网页游戏，一键开玩", 16, (255, 255, 255, 220))

    # daily sign-in button exactly at the sign-in spot
    btn = Hi(W, H)
    btn.rrect((93, 141, 225, 184), 21.5, fill=hexc("E9600E"))
    btn.paste_grad(lambda d: d.rounded_rectangle([94 * S, 142 * S, 224 * S - 1, 183 * S - 1], 20.5 * S, fill=255),
                   hexc("FFA04A"), hexc("FF6A10"), 142, 183)
    g = Hi(W, H)
    g_gift(g, 120, 162.5, WHITE, 1.4)
    btn_img = btn.down()
    img.alpha_composite(shadow(btn_img, 4, (0, 3), 80))
    img.alpha_composite(btn_img)
    # enlarge the gift a little
    gift = Hi(40, 40)
    tmp = Hi(20, 20)
    g_gift(tmp, 10, 10, WHITE)
    gi = tmp.im.resize((round(20 * S * 1.5), round(20 * S * 1.5)), Image.LANCZOS)
    gift.im.alpha_composite(gi, (0, 0))
    img.alpha_composite(gift.down(), (104, 148))
    text_mid(img, 138, 162, "每日签到", 18, WHITE)
    # callout bubble next to it
    bub = Hi(W, H)
    bub.rrect((242, 146, 432, 180), 8, fill=hexc("FFF1E6"))
    bub.poly([(242, 157), (234, 163), (242, 169)], hexc("FFF1E6"))
    img.alpha_composite(bub.down())
    text_mid(img, 256, 163, "每天签到，领取新手好礼", 15, hexc("D9590B"))

    # central illustration: a game screen with a play button and a game pad
    ill = Hi(W, H)
    ill.ellipse((390, 470, 760, 500), fill=hexc("EDF2F8"))
    ill.rrect((420, 210, 730, 420), 14, fill=hexc("DCE8F8"))
    ill.rrect((432, 222, 718, 396), 8, fill=hexc("2B7DE9"))
    ill.rect((555, 420, 595, 450), hexc("C7D6EA"))
    ill.rrect((505, 446, 645, 462), 6, fill=hexc("C7D6EA"))
    # hills and sun on the screen
    ill.circle(660, 262, 20, fill=hexc("FFC24A"))
    ill.poly([(432, 396), (520, 318), (588, 370), (640, 330), (718, 396)], hexc("52B788"))
    ill.poly([(432, 396), (480, 360), (540, 396)], hexc("3FA373"))
    ill.circle(575, 305, 34, fill=(255, 255, 255, 235))
    ill.poly([(564, 288), (564, 322), (592, 305)], hexc("FF7A1A"))
    img.alpha_composite(ill.down())
    pad = Hi(W, H)
    g_gamepad(pad, 760, 430, hexc("FF7A1A"), WHITE, scale=3.2)
    pad_img = pad.down()
    img.alpha_composite(shadow(pad_img, 6, (0, 5), 70))
    img.alpha_composite(pad_img)
    sm = Hi(W, H)
    sm.circle(380, 260, 26, fill=hexc("FFE3CC"))
    sm.poly([(380, 240), (386, 254), (401, 255), (389, 264), (393, 279), (380, 271), (367, 279),
             (371, 264), (359, 255), (374, 254)], ORANGE)
    sm.circle(420, 450, 18, fill=hexc("DDF3E7"))
    g_refresh(sm, 420, 450, GREEN, r=8, w=3)
    img.alpha_composite(sm.down())

    # three feature notes
    feats = [("一键开玩", "点开游戏即玩，无需下载安装", g_gamepad),
             ("全屏畅玩", "工具栏一键全屏，Esc 键退出", g_fullscreen),
             ("截图闹钟", "精彩瞬间随手截，开服准时提醒", g_alarm)]
    for i, (title, sub, _) in enumerate(feats):
        x = 130 + i * 270
        dot = Hi(W, H)
        dot.circle(x + 14, 536, 14, fill=hexc("EAF2FD"))
        img.alpha_composite(dot.down())
        text_center(img, x + 14, 536, str(i + 1), 16, BAND_TOP)
        draw_text(img, x + 38, 522, title, 16, TEXT)
        draw_text(img, x + 38, 546, sub, 13, TEXT2)

    # start cue
    start = Hi(W, H)
    start.rrect((395, 588, 635, 636), 24, fill=hexc("1A63CF"))
    start.paste_grad(lambda d: d.rounded_rectangle([396 * S, 589 * S, 634 * S - 1, 635 * S - 1], 23 * S, fill=255),
                     hexc("3B8CF2"), hexc("1F68D4"), 589, 635)
    st_img = start.down()
    img.alpha_composite(shadow(st_img, 6, (0, 4), 90))
    img.alpha_composite(st_img)
    text_center(img, 508, 612, "点击任意处开始", 20, WHITE)
    arr = Hi(W, H)
    arr.line([(595, 604), (603, 612), (595, 620)], WHITE, 2.6)
    img.alpha_composite(arr.down())
    text_center(img, 515, 690, "小提示：按 F10 可随时隐藏或显示游戏盒（老板键）", 14, (255, 255, 255, 210))
    return img


def draw_loginbk():
    # Header of the login and registration dialog, 602 x 108 (the widest
    # form): the blue band with the frame's top corners, a greeting and a
    # game pad.  The dialog draws its left part as wide as it is.
    W, H = 602, 108
    img = vgrad(W, H, BAND_TOP, hexc("3E8FF0"))
    img.paste(BAND_EDGE, (0, 0, W, 1))
    img.paste(BAND_HI, (1, 1, W - 1, 2))
    deco = Hi(W, H)
    deco.circle(520, 20, 70, fill=(255, 255, 255, 22))
    deco.circle(585, 96, 46, fill=(255, 255, 255, 18))
    g_gamepad(deco, 470, 62, WHITE, hexc("2B7DE9"), scale=1.6)
    img.alpha_composite(deco.down())
    draw_text(img, 24, 34, "欢迎来到游戏大厅", 22, WHITE, stroke=0)
    draw_text(img, 26, 68, "登录后即可保存游戏进度，领取每日礼包", 13, (255, 255, 255, 220))
    return img


def draw_activite():
    # Activity pop-up 272 x 130 with real alpha: a card with a soft shadow
    # on a transparent ground, an invitation and the action button in
    # (81, 92)-(188, 120).  The close box (closet.png) goes at (248, 10).
    W, H = 272, 130
    card = Hi(W, H)
    card.rrect((3, 3, W - 3, H - 3), 8, fill=WHITE)
    card.paste_grad(lambda d: d.rounded_rectangle([3 * S, 3 * S, (W - 3) * S - 1, 40 * S - 1], 8 * S, fill=255),
                    BAND_TOP, hexc("3E8FF0"), 3, 40)
    card.rect((3, 32, W - 3, 40), WHITE)
    card_img = card.down()
    img = Image.new("RGBA", (W, H), CLEAR)
    img.alpha_composite(shadow(card_img, 2, (0, 1), 90))
    img.alpha_composite(card_img)
    gift = Hi(W, H)
    g_gift(gift, 22, 20, WHITE)
    img.alpha_composite(gift.down())
    draw_text(img, 34, 11, "账号激活有礼", 13, WHITE)
    draw_text(img, 22, 48, "激活账号，游戏进度永不丢失", 13, TEXT)
    draw_text(img, 22, 68, "还可领取新手礼包一份", 12, TEXT2)
    btn = Hi(W, H)
    btn.rrect((81, 92, 188, 120), 5, fill=hexc("E8650F"))
    btn.paste_grad(lambda d: d.rounded_rectangle([82 * S, 93 * S, 187 * S - 1, 119 * S - 1], 4 * S, fill=255),
                   hexc("FF9A45"), ORANGE, 93, 119)
    img.alpha_composite(btn.down())
    text_center(img, 134.5, 106, "立即激活", 14, WHITE)
    return img


# =================================================================== main

def draw_fullbk():
    # Full-screen bar 193 x 55: a blue band hanging from the top edge of the
    # screen, rounded at the bottom, its shadow fading out at the sides and
    # the bottom (alpha at the edges), "退出全屏" beside the full-screen glyph.
    w, h = 193, 55
    face = Hi(w, h)
    face.paste_grad(lambda d: d.rounded_rectangle([6 * S, -10 * S, (w - 6) * S - 1, (h - 5) * S - 1], 9 * S,
                                                  fill=255), BAND_TOP, BAND_BOT, 0, h - 5)
    face.rect((6 + 8, 0, w - 6 - 8, 1), BAND_EDGE)
    face.line([(16, 1.5), (w - 16, 1.5)], BAND_HI, 1, caps=False)
    g_fullscreen(face, 44, 25, WHITE)
    img = face.down()
    out = Image.new("RGBA", (w, h), CLEAR)
    out.alpha_composite(shadow(img, 2.5, (0, 2), 140))
    out.alpha_composite(img)
    text_mid(out, 60, 25, "退出全屏", 14, WHITE)
    draw_text(out, 128, 19, "Esc", 11, with_alpha(WHITE, 200), LATIN_BOLD)
    return out


def draw_advclose():
    # Close button of the advertisement in the screen corner, used when the
    # advertisement brings no close picture of its own: two 20 x 20 frames
    # side by side, normal (grey cross on a light disc) and hover (red disc).
    frames = []
    for st in range(2):
        hi = Hi(20, 20)
        if st == 0:
            hi.circle(10, 10, 9, fill=with_alpha(WHITE, 220), outline=BORDER, width=1)
            g_close(hi, 10, 10, hexc("8A97A8"), r=4, w=1.8)
        else:
            hi.circle(10, 10, 9, fill=RED)
            g_close(hi, 10, 10, WHITE, r=4, w=1.8)
        frames.append(hi.down())
    return stack_cols(frames)


def build():
    images = {}
    images["top.png"] = draw_top()
    images["bottom.png"] = draw_bottom()
    images.update(draw_title_buttons())
    images["feedback.png"] = draw_feedback()
    images["boss.png"] = draw_boss()
    images["rightbottom.png"] = draw_rightbottom()
    images["net.png"] = draw_net()
    images["tit-bg.png"] = draw_titbg()
    images["logo.png"] = draw_logo()
    images["shade.png"] = draw_shade()
    images["tab.png"] = draw_tab()
    images["closet.png"] = draw_closet()
    images["firstfip.png"] = draw_firstfip()
    images["werwre.png"] = draw_werwre()
    images["toolbtn.png"] = draw_toolbtn(63)
    images["toolbtn2.png"] = draw_toolbtn(87)
    images["subbar.png"] = draw_subbar()
    images["toolbar.png"] = draw_toolbar_icons()
    images["first.png"] = draw_first()
    images["pc.png"] = draw_promo("M", hexc("45C97F"), hexc("23985A"), "Marlo 游戏盒")
    images["small.png"] = draw_promo("K", hexc("5AA0F5"), hexc("1F66CF"), "Kimbo 游戏盒")
    images["free.png"] = draw_free()
    images["progressthin.png"] = draw_progressthin()
    images["titlebar.png"] = draw_titlebar()
    images["message.png"] = draw_message()
    images["closem.png"] = draw_closem()
    images["btn.png"] = draw_btn()
    images["checkm.png"] = draw_checkm()
    images["btnyes.png"] = draw_btnyes()
    images["btnno.png"] = draw_btnno()
    images["progress.png"] = draw_progress()
    images["guide.jpg"] = draw_guide()
    images["shot.png"] = draw_shot()
    images["shotbut.png"] = draw_shotbut()
    images["shotpl.png"] = draw_shotpl()
    images["btnno.png"] = draw_btnno()
    images["btnyes.png"] = draw_btnyes()
    images["loginbk.png"] = draw_loginbk()
    images["activite.png"] = draw_activite()
    images["fullbk.png"] = draw_fullbk()
    images["advclose.png"] = draw_advclose()
    return images


def main():
    os.makedirs(OUT, exist_ok=True)
    images = build()
    for name in sorted(images):
        save(images[name], name)
    print("wrote %d pictures to %s" % (len(images), OUT))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draws the programs' icons (multi-size .ico files) in the skins' palette.
Run with /usr/bin/python3; the generated icons are committed."""
import pathlib
from PIL import Image, ImageDraw

ROOT = pathlib.Path(__file__).resolve().parent.parent
BLUE_TOP, BLUE_BOTTOM = (0x2B, 0x7D, 0xE9), (0x1C, 0x5F, 0xC4)
ORANGE = (0xFF, 0x7A, 0x1A)
WHITE = (255, 255, 255)
SIZES = [16, 24, 32, 48, 64, 256]


def gradient_tile(size, top, bottom, radius):
    tile = Image.new("RGBA", (size, size))
    draw = ImageDraw.Draw(tile)
    for y in range(size):
        t = y / max(1, size - 1)
        draw.line([(0, y), (size, y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,))
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, size - 1, size - 1], radius=radius, fill=255)
    tile.putalpha(mask)
    return tile


def game_pad(draw, s, colour):
    """A rounded game pad with a cross and two buttons, drawn on a 256 grid."""
    draw.rounded_rectangle([40 * s, 84 * s, 216 * s, 184 * s], radius=46 * s, fill=colour)
    dark = BLUE_BOTTOM + (255,)
    draw.rectangle([74 * s, 126 * s, 114 * s, 142 * s], fill=dark)
    draw.rectangle([86 * s, 114 * s, 102 * s, 154 * s], fill=dark)
    draw.ellipse([150 * s, 112 * s, 170 * s, 132 * s], fill=ORANGE + (255,))
    draw.ellipse([170 * s, 134 * s, 190 * s, 154 * s], fill=ORANGE + (255,))


def client_icon(big):
    tile = gradient_tile(big, BLUE_TOP, BLUE_BOTTOM, big // 5)
    game_pad(ImageDraw.Draw(tile), big / 256, WHITE + (255,))
    return tile


def tray_icon(big):
    # The tray shows the same mark on an orange tile so it stands out on dark task bars.
    tile = gradient_tile(big, (0xFF, 0x92, 0x3D), (0xF0, 0x68, 0x0A), big // 5)
    game_pad(ImageDraw.Draw(tile), big / 256, WHITE + (255,))
    return tile


def save_icon(make, path):
    big = make(1024).resize((256, 256), Image.LANCZOS)
    path.parent.mkdir(parents=True, exist_ok=True)
    big.save(path, format="ICO", sizes=[(s, s) for s in SIZES])


if __name__ == "__main__":
    save_icon(client_icon, ROOT / "shell" / "res" / "Velbox.ico")
    save_icon(tray_icon, ROOT / "shell" / "res" / "tray.ico")

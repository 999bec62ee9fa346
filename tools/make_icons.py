#!/usr/bin/env python3
"""Draws the product's icons, so that no binary file lives in the repository.

    make_icons.py setup FILE.ico    the setup program's icon
    make_icons.py app FOLDER        Vidlark.exe's icon (vidlark-app.ico) and the
                                    browser extension's icon16/32/48/128.png

Both show the product's artwork, a light play triangle on a rounded blue
square; the application's has a caption bar below the triangle, since it
works with clips and their subtitles. Each size is drawn at four times its
size and scaled down, which smooths the edges of the small ones.
"""
from __future__ import annotations

import sys
from pathlib import Path

from PIL import Image, ImageDraw

BACKGROUND = (0x2B, 0x5C, 0xE6, 255)
FOREGROUND = (0xF2, 0xF4, 0xF8, 255)
SUPERSAMPLING = 4
CORNER_RADIUS = 0.22  # of the side

SETUP_ICON_SIZES = (16, 24, 32, 48, 256)
APP_ICON_SIZES = (16, 32, 48, 256)
EXTENSION_ICON_SIZES = (16, 32, 48, 128)


def setup_artwork(draw: ImageDraw.ImageDraw, side: int) -> None:
    draw.polygon([(0.36 * side, 0.28 * side), (0.72 * side, 0.50 * side), (0.36 * side, 0.72 * side)],
                 fill=FOREGROUND)


def app_artwork(draw: ImageDraw.ImageDraw, side: int) -> None:
    draw.polygon([(0.36 * side, 0.22 * side), (0.70 * side, 0.42 * side), (0.36 * side, 0.62 * side)],
                 fill=FOREGROUND)
    draw.rounded_rectangle([0.24 * side, 0.72 * side, 0.76 * side, 0.80 * side], radius=0.04 * side,
                           fill=FOREGROUND)


def draw_icon(size: int, artwork) -> Image.Image:
    side = size * SUPERSAMPLING
    image = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle([0, 0, side - 1, side - 1], radius=CORNER_RADIUS * side, fill=BACKGROUND)
    artwork(draw, side)
    return image.resize((size, size), Image.Resampling.BOX)


def save_ico(path: Path, sizes: tuple[int, ...], artwork) -> None:
    # Each size is drawn for itself rather than scaled from the largest.
    images = [draw_icon(size, artwork) for size in sizes]
    largest = images[-1]
    largest.save(path, format="ICO", sizes=[(s, s) for s in sizes], append_images=images[:-1])


def main(argv: list[str]) -> int:
    if len(argv) != 3 or argv[1] not in ("setup", "app"):
        sys.exit(__doc__)
    target = Path(argv[2])
    if argv[1] == "setup":
        target.parent.mkdir(parents=True, exist_ok=True)
        save_ico(target, SETUP_ICON_SIZES, setup_artwork)
        return 0
    target.mkdir(parents=True, exist_ok=True)
    for size in EXTENSION_ICON_SIZES:
        draw_icon(size, app_artwork).save(target / f"icon{size}.png", format="PNG", optimize=True)
    save_ico(target / "vidlark-app.ico", APP_ICON_SIZES, app_artwork)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

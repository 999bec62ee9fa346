#!/usr/bin/env python3
"""Writes a PNG taken by the window tests compressed, after checking that it
is a whole, sound PNG: the tests store their pictures uncompressed, which is
too large to commit.

    compress_png.py SOURCE.png TARGET.png
"""
from __future__ import annotations

import sys

from PIL import Image


def main(argv: list[str]) -> int:
    if len(argv) != 3:
        sys.exit(__doc__)
    source, target = argv[1:3]
    try:
        with Image.open(source) as image:
            if image.format != "PNG":
                sys.exit(f"{source}: not a PNG")
            # verify() checks the chunk checksums; the image must be opened
            # again to be read, and load() then checks the image data.
            image.verify()
        with Image.open(source) as image:
            image.load()
            image.save(target, format="PNG", optimize=True)
    except (OSError, SyntaxError) as error:
        sys.exit(f"{source}: {error}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Draws the application's icons so that no binary file lives in the repository.

  make_icons.py OUTPUT_FOLDER

writes icon16.png, icon32.png, icon48.png and icon128.png for the browser
extension, and vidlark-app.ico (16, 32, 48 and 256 pixels, PNG-compressed)
for Vidlark.exe. The artwork is the product's: a rounded blue square with a
light play triangle, here above a caption bar, since the application works
with clips and their subtitles.
"""
import os
import struct
import sys
import zlib

EXTENSION_SIZES = (16, 32, 48, 128)
EXECUTABLE_SIZES = (16, 32, 48, 256)
BACKGROUND = (0x2B, 0x5C, 0xE6)
FOREGROUND = (0xF2, 0xF4, 0xF8)
SAMPLES = 4  # per axis; smooths the edges at the small sizes


def inside_rounded_rect(u, v, left, top, right, bottom, radius):
    cx = min(max(u, left + radius), right - radius)
    cy = min(max(v, top + radius), bottom - radius)
    return left <= u <= right and top <= v <= bottom and (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2


def colour_at(u, v):
    """RGBA at a point of the unit square, before smoothing."""
    if not inside_rounded_rect(u, v, 0.0, 0.0, 1.0, 1.0, 0.22):
        return (0, 0, 0, 0)
    # Play triangle: left edge at 36%, tip at 70%, centred at 42% of the height.
    half = 0.20 * (1 - (u - 0.36) / 0.34)
    if 0.36 <= u <= 0.70 and abs(v - 0.42) <= half:
        return FOREGROUND + (255,)
    if inside_rounded_rect(u, v, 0.24, 0.72, 0.76, 0.80, 0.04):
        return FOREGROUND + (255,)
    return BACKGROUND + (255,)


def pixel(size, x, y):
    """Average of SAMPLES x SAMPLES points, colour weighted by coverage."""
    totals = [0, 0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            r, g, b, a = colour_at((x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size)
            totals[0] += r * a
            totals[1] += g * a
            totals[2] += b * a
            totals[3] += a
    alpha = totals[3]
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(round(c / alpha) for c in totals[:3]) + (round(alpha / SAMPLES ** 2),)


def png_image(size):
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter type "none" for every row
        for x in range(size):
            raw += bytes(pixel(size, x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico_file(images):
    """An .ico whose entries are PNG images, which every supported Windows reads."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + b"".join(data for _, data in images)


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def main(output_folder):
    os.makedirs(output_folder, exist_ok=True)
    drawn = {size: png_image(size) for size in sorted(set(EXTENSION_SIZES + EXECUTABLE_SIZES))}
    for size in EXTENSION_SIZES:
        write(os.path.join(output_folder, f"icon{size}.png"), drawn[size])
    write(os.path.join(output_folder, "vidlark-app.ico"), ico_file([(s, drawn[s]) for s in EXECUTABLE_SIZES]))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

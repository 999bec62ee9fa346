#!/usr/bin/env python3
"""Draws the setup program's icon (five sizes) and writes it as an .ico file.

The artwork is generated so that no binary file needs to live in the
repository: a rounded dark square with a light play triangle.
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
BACKGROUND = (0x2B, 0x5C, 0xE6)  # RGB
FOREGROUND = (0xF2, 0xF4, 0xF8)


def pixel(size, x, y):
    """RGBA of one pixel, with the corners cut round."""
    radius = size * 0.22
    cx = min(max(x + 0.5, radius), size - radius)
    cy = min(max(y + 0.5, radius), size - radius)
    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > radius ** 2:
        return (0, 0, 0, 0)
    # Play triangle: left edge at 36%, tip at 72%, spanning 28%..72% vertically.
    u, v = (x + 0.5) / size, (y + 0.5) / size
    half = 0.22 * (1 - (u - 0.36) / 0.36)
    if 0.36 <= u <= 0.72 and abs(v - 0.5) <= half:
        return FOREGROUND + (255,)
    return BACKGROUND + (255,)


def bmp_image(size):
    """A 32-bit DIB as icons store it: bottom-up BGRA plus an AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = b"\0" * (((size + 31) // 32) * 4)
    return header + b"".join(rows) + mask_row * size


def png_image(size):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw += bytes(pixel(size, x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main(output):
    images = [png_image(s) if s >= 256 else bmp_image(s) for s in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as out:
        out.write(directory + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""Packs a folder in the compressed form and damages one block's frame.

  make_damaged_payload.py PACKER FOLDER OUTPUT

The last block held as a zstd frame gets one byte of the middle of its frame
changed; the directory stays right, so only decoding that block shows it.
"""
import struct
import subprocess
import sys


def main(argv):
    packer, folder, output = argv[1:4]
    subprocess.run([sys.executable, packer, "--compress", folder, output], check=True)
    with open(output, "rb") as archive:
        data = bytearray(archive.read())
    if data[:8] != b"VLPAKS01":
        raise SystemExit(f"{output} is not a compressed archive")
    count, block_count = struct.unpack_from("<II", data, 8)
    offset = 16
    blocks = []
    for _ in range(block_count):
        blocks.append(struct.unpack_from("<II", data, offset))
        offset += 8
    for _ in range(count):
        (path_length,) = struct.unpack_from("<I", data, offset)
        offset += 16 + path_length
    damaged_at = None
    for held, size in blocks:
        if held != size and held > 0:
            damaged_at = offset + held // 2
        offset += held
    if damaged_at is None:
        raise SystemExit(f"no block of {folder} is held as a frame")
    data[damaged_at] ^= 0x55
    with open(output, "wb") as archive:
        archive.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

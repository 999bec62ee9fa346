#!/usr/bin/env python3
"""Packs a folder in the compressed form and damages one file's zlib stream.

  make_damaged_payload.py PACKER FOLDER OUTPUT

The last file held as a stream gets one byte of the middle of its stream
changed; every length stays right, so only inflating that file shows it.
"""
import os
import struct
import subprocess
import sys


def main(argv):
    packer, folder, output = argv[1:4]
    subprocess.run([sys.executable, packer, "--deflate", folder, output], check=True)
    with open(output, "rb") as archive:
        data = bytearray(archive.read())
    if data[:8] != b"VLPAKZ01":
        raise SystemExit(f"{output} is not a compressed archive")
    (count,) = struct.unpack_from("<I", data, 8)
    offset, damaged_at = 12, None
    for _ in range(count):
        path_length, held, size = struct.unpack_from("<III", data, offset)
        start = offset + 12 + path_length
        if held != size and held > 0:
            damaged_at = start + held // 2
        offset = start + held
    if damaged_at is None:
        raise SystemExit(f"no file of {folder} is held as a stream")
    data[damaged_at] ^= 0x55
    with open(output, "wb") as archive:
        archive.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

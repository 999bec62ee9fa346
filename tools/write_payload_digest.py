#!/usr/bin/env python3
"""Writes the SHA-256 of a payload archive as 32 raw bytes.

The build embeds it beside the archive (resource 102), and the setup program
refuses to install from an archive whose bytes no longer match it.

  write_payload_digest.py ARCHIVE OUTPUT
"""
import hashlib
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    archive, output = sys.argv[1:]
    digest = hashlib.sha256()
    with open(archive, "rb") as source:
        for block in iter(lambda: source.read(1 << 20), b""):
            digest.update(block)
    with open(output, "wb") as target:
        target.write(digest.digest())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Turns a built fixture program into one of the installer files the tests
serve: padded with zero bytes to a minimum size (appended before signing, so
the signature covers them), Authenticode-signed with the test signer, and
optionally spoiled by one changed byte after signing."""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--pad-to", type=int, default=0)
    parser.add_argument("--sign-with", metavar="CERT_DIR")
    parser.add_argument("--spoil", action="store_true", help="change one padding byte after signing")
    parser.add_argument("--digest-header", help="write the file's SHA-512 as a C macro to this header")
    parser.add_argument("--digest-macro", default="VIDLARK_FIXTURE_RUNTIME_SHA512")
    args = parser.parse_args()

    out_dir = os.path.dirname(os.path.abspath(args.output))
    with tempfile.TemporaryDirectory(dir=out_dir) as work:
        padded = os.path.join(work, "padded.exe")
        shutil.copyfile(args.input, padded)
        if os.path.getsize(padded) < args.pad_to:
            with open(padded, "r+b") as f:
                f.truncate(args.pad_to)
        result = padded
        if args.sign_with:
            result = os.path.join(work, "signed.exe")
            subprocess.run(["osslsigncode", "sign",
                            "-certs", os.path.join(args.sign_with, "signer.pem"),
                            "-key", os.path.join(args.sign_with, "signer.key"),
                            "-h", "sha256", "-in", padded, "-out", result],
                           check=True, stdout=subprocess.DEVNULL)
        if args.spoil:
            # A byte inside the padding: only the signature can notice it.
            with open(result, "r+b") as f:
                f.seek(args.pad_to // 2 if args.pad_to else 64)
                byte = f.read(1)
                f.seek(-1, os.SEEK_CUR)
                f.write(bytes([byte[0] ^ 0xFF]))
        os.replace(result, args.output)

    if args.digest_header:
        digest = hashlib.sha512()
        with open(args.output, "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                digest.update(chunk)
        text = f'#pragma once\n#define {args.digest_macro} "{digest.hexdigest().upper()}"\n'
        try:
            with open(args.digest_header) as f:
                if f.read() == text:
                    return 0  # unchanged: nothing that includes it rebuilds
        except OSError:
            pass
        with open(args.digest_header, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

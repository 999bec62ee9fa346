#!/usr/bin/env python3
"""Host-side tests of the payload packer: its refusals and its exact output."""
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest

PACKER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "pack_payload.py")
sys.path.insert(0, os.path.dirname(PACKER))
from pack_payload import BLOCK_TARGET  # noqa: E402


def pack(folder, output, *options):
    return subprocess.run([sys.executable, PACKER, *options, folder, output], capture_output=True, text=True)


def write(path, data=b""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


class PackPayload(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.work.name, "publish")
        self.output = os.path.join(self.work.name, "payload.vlpak")
        os.makedirs(self.folder)

    def tearDown(self):
        self.work.cleanup()

    def test_writes_every_file_in_a_fixed_order(self):
        write(os.path.join(self.folder, "Vidlark.exe"), b"MZ")
        write(os.path.join(self.folder, "extension", "icons", "icon16.png"), b"\x89PNG")
        write(os.path.join(self.folder, "automation", "Invoke-Vidlark.ps1"), b"")
        write(os.path.join(self.folder, "Сведения.txt"), b"ru")
        self.assertEqual(pack(self.folder, self.output).returncode, 0)
        with open(self.output, "rb") as archive:
            data = archive.read()

        expected = [("Vidlark.exe", b"MZ"), ("automation/Invoke-Vidlark.ps1", b""),
                    ("extension/icons/icon16.png", b"\x89PNG"), ("Сведения.txt", b"ru")]
        built = b"VLPAK001" + struct.pack("<I", len(expected))
        for path, content in expected:
            encoded = path.encode("utf-8")
            built += struct.pack("<II", len(encoded), len(content)) + encoded + content
        self.assertEqual(data, built)

        second = self.output + ".again"
        self.assertEqual(pack(self.folder, second).returncode, 0)
        with open(second, "rb") as archive:
            self.assertEqual(archive.read(), data, "packing twice must give the same bytes")

    def read_block_archive(self, data):
        """(directory in archive order, blocks as (held, size)), every file
        checked against its block's decoded bytes; returns name -> bytes too."""
        self.assertEqual(data[:8], b"VLPAKS01")
        count, block_count = struct.unpack_from("<II", data, 8)
        offset = 16
        blocks = []
        for _ in range(block_count):
            blocks.append(struct.unpack_from("<II", data, offset))
            offset += 8
        directory = []
        for _ in range(count):
            path_length, size, block, place = struct.unpack_from("<IIII", data, offset)
            offset += 16
            directory.append((data[offset:offset + path_length].decode("utf-8"), size, block, place))
            offset += path_length
        decoded = []
        for held, size in blocks:
            kept = data[offset:offset + held]
            offset += held
            if held == size:
                decoded.append(kept)
            else:
                self.assertLess(held, size)
                content = subprocess.run(["zstd", "-d", "-q", "-c", "--memory=8MB"], input=kept,
                                         stdout=subprocess.PIPE, check=True).stdout
                self.assertEqual(len(content), size)
                decoded.append(content)
        self.assertEqual(offset, len(data), "nothing after the last block")
        files = {}
        for path, size, block, place in directory:
            files[path] = decoded[block][place:place + size]
        return directory, blocks, files

    def test_compressed_form_puts_like_with_like_in_blocks_held_as_frames_where_shorter(self):
        text = b"the application's own text, which compresses well\n" * 200
        # Each over half a block: the second fills one of its own.
        noise = [random.Random(seed).randbytes(BLOCK_TARGET // 8 * 5) for seed in (1, 3)]
        # Larger than a block, and compressible.
        large = (b"a large file " + bytes(range(256))) * (BLOCK_TARGET // 256)
        files = {"Vidlark.exe": text, "empty.txt": b"", "b/readme.txt": text + b"b", "a/z.json": b"{}",
                 "a/readme.txt": text + b"a", "noise/1.bin": noise[0], "noise/2.bin": noise[1],
                 "large.dat": large, "x.txt": b"x", "small.bin": random.Random(4).randbytes(1000)}
        for path, content in files.items():
            write(os.path.join(self.folder, *path.split("/")), content)
        self.assertEqual(pack(self.folder, self.output, "--compress").returncode, 0)
        with open(self.output, "rb") as archive:
            data = archive.read()

        directory, blocks, unpacked = self.read_block_archive(data)
        self.assertEqual(unpacked, files)
        # The executable first, then by extension and name; large files that
        # do not shrink after the rest, in blocks of their own.
        self.assertEqual([entry[0] for entry in directory],
                         ["Vidlark.exe", "small.bin", "large.dat", "a/z.json", "empty.txt", "a/readme.txt",
                          "b/readme.txt", "x.txt", "noise/1.bin", "noise/2.bin"])
        placed = {entry[0]: entry[2] for entry in directory}
        # Blocks of at most BLOCK_TARGET bytes unless one file is larger: that one alone.
        self.assertEqual([path for path, block in placed.items() if block == placed["large.dat"]], ["large.dat"])
        for held, size in blocks:
            self.assertTrue(size <= BLOCK_TARGET or size == len(large), size)
        # Blocks of noise are stored; text is a frame.
        self.assertEqual([path for path in placed if placed[path] in (placed["noise/1.bin"], placed["noise/2.bin"])],
                         ["noise/1.bin", "noise/2.bin"])
        for noise_file in ("noise/1.bin", "noise/2.bin"):
            self.assertEqual(blocks[placed[noise_file]][0], blocks[placed[noise_file]][1])
        self.assertLess(blocks[placed["Vidlark.exe"]][0], blocks[placed["Vidlark.exe"]][1])
        self.assertLess(blocks[placed["large.dat"]][0], len(large))

        second = self.output + ".again"
        self.assertEqual(pack(self.folder, second, "--compress").returncode, 0)
        with open(second, "rb") as archive:
            self.assertEqual(archive.read(), data, "packing twice must give the same bytes")

    def test_compressed_form_of_one_byte_and_of_empty_files(self):
        for files in ({"Vidlark.exe": b"v"}, {"Vidlark.exe": b"", "e/1": b"", "e/2": b""}):
            with self.subTest(files=sorted(files)), tempfile.TemporaryDirectory() as folder:
                for path, content in files.items():
                    write(os.path.join(folder, *path.split("/")), content)
                self.assertEqual(pack(folder, self.output, "--compress").returncode, 0)
                with open(self.output, "rb") as archive:
                    _, blocks, unpacked = self.read_block_archive(archive.read())
                self.assertEqual(unpacked, files)
                self.assertEqual(len(blocks), 1)
                self.assertEqual(blocks[0][0], blocks[0][1], "a block that does not shrink is stored")

    def test_refuses_what_setup_would_refuse(self):
        cases = {
            "no top-level Vidlark.exe": [os.path.join("bin", "Vidlark.exe")],
            "colon in a name": ["Vidlark.exe", "owned.json:stream"],
            "backslash in a name": ["Vidlark.exe", "a\\b.txt"],
            "device name": ["Vidlark.exe", "nul.txt"],
            "device name as a folder": ["Vidlark.exe", os.path.join("Com1", "x.txt")],
            "device name with a superscript digit": ["Vidlark.exe", "COM\u00b9.txt"],
            "name ending in a dot": ["Vidlark.exe", "notes."],
            "folder name ending in a blank": ["Vidlark.exe", os.path.join("draft ", "x.txt")],
            "two names differing only in case": ["Vidlark.exe", "Notes.txt", "notes.txt"],
            "a file and a folder differing only in case": ["Vidlark.exe", "data", os.path.join("DATA", "x.txt")],
        }
        for what, files in cases.items():
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                for name in files:
                    write(os.path.join(folder, name))
                result = pack(folder, self.output)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("pack_payload:", result.stderr)
                self.assertFalse(os.path.exists(self.output))

    def test_refuses_links(self):
        write(os.path.join(self.folder, "Vidlark.exe"))
        os.makedirs(os.path.join(self.work.name, "elsewhere"))
        os.symlink(os.path.join(self.work.name, "elsewhere"), os.path.join(self.folder, "linked"))
        result = pack(self.folder, self.output)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("links cannot be packed", result.stderr)

    def test_empty_archive(self):
        subprocess.run([sys.executable, PACKER, "--empty", self.output], check=True)
        with open(self.output, "rb") as archive:
            self.assertEqual(archive.read(), b"VLPAK001\0\0\0\0")


if __name__ == "__main__":
    unittest.main()

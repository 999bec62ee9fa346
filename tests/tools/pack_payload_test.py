#!/usr/bin/env python3
"""Host-side tests of the payload packer: its refusals and its exact output."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

PACKER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "pack_payload.py")


def pack(folder, output):
    return subprocess.run([sys.executable, PACKER, folder, output], capture_output=True, text=True)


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

#!/usr/bin/env python3
"""Checks the published stand-in application on the build machine.

  check_publish_folder.py PUBLISH_FOLDER

The folder must hold exactly the application's files, the extension's JSON
must parse, every localised name it uses must exist in each locale, and every
icon must be a sound PNG of the size it claims. The browser rejects or
silently mangles an extension that breaks any of these, so each is a fault
that shows only after an install.
"""
import json
import os
import re
import struct
import sys
import unittest
import zlib

PUBLISHED_FILES = {
    "Vidlark.exe",
    "automation/Invoke-Vidlark.ps1",
    "extension/_locales/en/messages.json",
    "extension/_locales/ru/messages.json",
    "extension/background.js",
    "extension/content.css",
    "extension/content.js",
    "extension/icons/icon128.png",
    "extension/icons/icon16.png",
    "extension/icons/icon32.png",
    "extension/icons/icon48.png",
    "extension/manifest.json",
    "extension/media-card-detector.js",
}
LOCALES = ("en", "ru")
HOST_NAME = "com.orvanta.vidlark"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

PUBLISH_FOLDER = ""


def published(relative):
    return os.path.join(PUBLISH_FOLDER, *relative.split("/"))


def load_json(relative):
    """Parses a file the way the browser does: UTF-8, no byte-order mark."""
    with open(published(relative), "rb") as source:
        data = source.read()
    if data.startswith(b"\xef\xbb\xbf"):
        raise AssertionError(f"{relative} starts with a byte-order mark")
    return json.loads(data.decode("utf-8"))


def strings_in(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for item in value.values():
            yield from strings_in(item)
    elif isinstance(value, list):
        for item in value:
            yield from strings_in(item)


def read_png(path):
    """(width, height) of a PNG after checking its chunks, CRCs and pixel data.

    Only what make_icons.py writes is accepted: 8-bit RGBA, no interlacing.
    """
    with open(path, "rb") as source:
        data = source.read()
    if not data.startswith(PNG_SIGNATURE):
        raise AssertionError("no PNG signature")
    offset = len(PNG_SIGNATURE)
    chunks = []
    while offset < len(data):
        if offset + 12 > len(data):
            raise AssertionError("a chunk is cut short")
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        (crc,) = struct.unpack(">I", data[offset + 8 + length:offset + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise AssertionError(f"chunk {kind!r} is damaged")
        chunks.append((kind, body))
        offset += 12 + length
    kinds = [kind for kind, _ in chunks]
    if not kinds or kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or b"IDAT" not in kinds:
        raise AssertionError(f"chunks out of order: {kinds}")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, interlace) != (8, 6, 0):
        raise AssertionError(f"unexpected pixel format {depth}/{colour}/{interlace}")
    pixels = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    if len(pixels) != height * (1 + 4 * width):
        raise AssertionError(f"{len(pixels)} bytes of pixels for {width}x{height}")
    return width, height


class PublishFolder(unittest.TestCase):
    def test_holds_exactly_the_application(self):
        found = set()
        for root, _, files in os.walk(PUBLISH_FOLDER):
            for name in files:
                found.add(os.path.relpath(os.path.join(root, name), PUBLISH_FOLDER).replace(os.sep, "/"))
        self.assertEqual(found - PUBLISHED_FILES, set(), "files the application does not consist of")
        self.assertEqual(PUBLISHED_FILES - found, set(), "files missing")


class Extension(unittest.TestCase):
    def setUp(self):
        self.manifest = load_json("extension/manifest.json")
        self.locales = {locale: load_json(f"extension/_locales/{locale}/messages.json") for locale in LOCALES}

    def test_manifest_declares_a_native_messaging_extension(self):
        self.assertEqual(self.manifest.get("manifest_version"), 3)
        self.assertRegex(self.manifest.get("version", ""), r"^\d+(\.\d+){0,3}$")
        self.assertIn("nativeMessaging", self.manifest.get("permissions", []))
        self.assertIn(self.manifest.get("default_locale"), LOCALES)

    def test_manifest_names_only_published_files(self):
        referenced = [self.manifest["background"]["service_worker"]]
        for script in self.manifest.get("content_scripts", []):
            referenced += script.get("js", []) + script.get("css", [])
        referenced += self.manifest.get("icons", {}).values()
        referenced += self.manifest.get("action", {}).get("default_icon", {}).values()
        for relative in referenced:
            with self.subTest(file=relative):
                self.assertTrue(os.path.isfile(published("extension/" + relative)))

    def test_locales_define_every_name_used(self):
        used_in_manifest = {name for text in strings_in(self.manifest)
                            for name in re.findall(r"__MSG_(\w+)__", text)}
        used_in_scripts = set()
        for script in ("background.js", "content.js"):
            with open(published("extension/" + script), encoding="utf-8") as source:
                used_in_scripts |= set(re.findall(r"""getMessage\(\s*['"](\w+)['"]""", source.read()))
        self.assertTrue(used_in_manifest, "the manifest uses no localised names")
        for locale, messages in self.locales.items():
            with self.subTest(locale=locale):
                self.assertEqual((used_in_manifest | used_in_scripts) - set(messages), set())
                self.assertEqual(set(messages), set(self.locales["en"]), "locales differ in their names")
                for name, entry in messages.items():
                    self.assertTrue(entry.get("message"), f"{name} has no text")
                    placeholders = {p.lower() for p in re.findall(r"\$(\w+)\$", entry["message"])}
                    self.assertEqual(placeholders, set(entry.get("placeholders", {})), f"placeholders of {name}")

    def test_russian_locale_is_translated(self):
        # Names stay "Vidlark"; anything longer must not be the English text.
        english = self.locales["en"]
        for name, entry in self.locales["ru"].items():
            if len(english[name]["message"].split()) > 2:
                with self.subTest(name=name):
                    self.assertNotEqual(entry["message"], english[name]["message"])
                    self.assertRegex(entry["message"], "[а-яА-ЯёЁ]")

    def test_background_connects_to_the_registered_host(self):
        # The setup program registers the host under this name; any other
        # name leaves the extension unable to reach the application.
        with open(published("extension/background.js"), encoding="utf-8") as source:
            self.assertIn(f"'{HOST_NAME}'", source.read())

    def test_icons_are_png_files_of_their_declared_size(self):
        declared = dict(self.manifest.get("icons", {}))
        declared.update(self.manifest.get("action", {}).get("default_icon", {}))
        self.assertEqual(set(self.manifest.get("icons", {})), {"16", "32", "48", "128"})
        for size, relative in declared.items():
            with self.subTest(icon=relative):
                self.assertEqual(read_png(published("extension/" + relative)), (int(size), int(size)))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PUBLISH_FOLDER = sys.argv.pop(1)
    unittest.main()

#!/usr/bin/env python3
"""Packs a folder into the setup program's payload archive.

Stored form ("VLPAK001"): the magic, a 32-bit little-endian entry count, then
per file the path length, the data length, the UTF-8 relative path with "/"
separators and the file's bytes.

Compressed form ("VLPAKZ01"), with --deflate: the same, with the file's size
after the data length; the data is the file as a zlib stream, or the file
itself where the stream would not be shorter. Data as long as the size is the
file itself. The streams come from zopfli, which spends time once here to
write deflate data some 4 % shorter than zlib's best that zlib reads as fast.

Files are taken in a fixed order (paths sorted by their UTF-8 bytes) so the
same folder always gives the same archive.

  pack_payload.py [--deflate] FOLDER OUTPUT    pack FOLDER
  pack_payload.py --empty OUTPUT               a stored archive with no entries
"""
import concurrent.futures
import os
import shutil
import struct
import subprocess
import sys
import zlib

MAGIC = b"VLPAK001"
COMPRESSED_MAGIC = b"VLPAKZ01"
MAX_ENTRIES = 10000
MAX_PATH_BYTES = 4096
# Names that Windows opens as a device in any folder, whatever their extension.
DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"} | {
    f"{port}{digit}" for port in ("COM", "LPT") for digit in "0123456789\u00b9\u00b2\u00b3"}


class PackError(Exception):
    pass


def check_relative_path(relative):
    """Refuses what the setup program would refuse when it extracts."""
    if not relative or relative.startswith("/") or "\\" in relative:
        raise PackError(f"unsafe path: {relative!r}")
    if ":" in relative or "\0" in relative:
        raise PackError(f"unsafe path: {relative!r}")
    if any(part.split(".")[0].rstrip(" ").upper() in DEVICE_NAMES for part in relative.split("/")):
        raise PackError(f"device name in path: {relative!r}")
    if any(part == ".." for part in relative.split("/")):
        raise PackError(f"unsafe parent path: {relative!r}")
    # Windows drops trailing dots and blanks: the file would get another name.
    if any(part.endswith((".", " ")) for part in relative.split("/")):
        raise PackError(f"name ending in a dot or a blank: {relative!r}")
    size = len(relative.encode("utf-8"))
    if size > MAX_PATH_BYTES:
        raise PackError(f"path longer than {MAX_PATH_BYTES} bytes: {relative!r}")


def collect(folder):
    """(relative path, full path) of every file below folder, sorted."""
    entries = []
    for root, dirs, files in os.walk(folder, followlinks=False):
        for name in dirs:
            if os.path.islink(os.path.join(root, name)):
                raise PackError(f"links cannot be packed: {os.path.join(root, name)}")
        for name in files:
            full = os.path.join(root, name)
            if os.path.islink(full):
                raise PackError(f"links cannot be packed: {full}")
            relative = os.path.relpath(full, folder).replace(os.sep, "/")
            check_relative_path(relative)
            entries.append((relative, full))
    entries.sort(key=lambda entry: entry[0].encode("utf-8"))
    check_one_file_per_name(entry[0] for entry in entries)
    return entries


def check_one_file_per_name(paths):
    """Refuses two paths that Windows opens as one file, or as a file and a
    folder: a case-sensitive folder can hold "a.txt" and "A.txt"."""
    files = set()
    folders = set()
    for relative in paths:
        key = relative.upper()
        parts = key.split("/")
        parents = {"/".join(parts[:index]) for index in range(1, len(parts))}
        if key in files or key in folders or parents & files:
            raise PackError(f"names one file with another path, letter case aside: {relative!r}")
        files.add(key)
        folders |= parents


def pack(folder, output, deflate=False):
    if not os.path.isfile(os.path.join(folder, "Vidlark.exe")):
        raise PackError(f"{folder} has no top-level Vidlark.exe")
    entries = collect(folder)
    if len(entries) > MAX_ENTRIES:
        raise PackError(f"{len(entries)} files; the archive holds at most {MAX_ENTRIES}")
    write_archive(output, entries, deflate)


def read_stored(full):
    with open(full, "rb") as source:
        return source.read()


def zopfli_program():
    program = shutil.which("zopfli")
    if program is None:
        raise PackError("zopfli is missing: run scripts/setup.sh")
    return program


def read_deflated(full, zopfli):
    """(size, data): the file as a zlib stream, or as it is where that is no shorter."""
    data = read_stored(full)
    # zlib's quick answer first: data it cannot shorten (media, archives)
    # is not worth zopfli's time.
    if len(zlib.compress(data, 6)) >= len(data):
        return len(data), data
    # zlib format (header and Adler-32) so that the reader refuses damaged data.
    stream = subprocess.run([zopfli, "--zlib", "--i1", "-c", full], check=True, stdout=subprocess.PIPE).stdout
    return len(data), stream if len(stream) < len(data) else data


def write_archive(output, entries, deflate=False):
    temporary = output + ".part"
    with open(temporary, "wb") as out, concurrent.futures.ThreadPoolExecutor() as pool:
        out.write((COMPRESSED_MAGIC if deflate else MAGIC) + struct.pack("<I", len(entries)))
        # Files compress side by side, one process each, and are written in
        # archive order.
        fulls = [full for _, full in entries]
        if deflate:
            zopfli = zopfli_program()
            contents = pool.map(lambda full: read_deflated(full, zopfli), fulls, chunksize=1)
        else:
            contents = map(read_stored, fulls)
        for (relative, _), content in zip(entries, contents):
            path_bytes = relative.encode("utf-8")
            if deflate:
                size, data = content
                out.write(struct.pack("<III", len(path_bytes), len(data), size) + path_bytes)
            else:
                data = content
                out.write(struct.pack("<II", len(path_bytes), len(data)) + path_bytes)
            out.write(data)
    os.replace(temporary, output)


def main(argv):
    if len(argv) == 3 and argv[1] == "--empty":
        write_archive(argv[2], [])
        return 0
    deflate = len(argv) == 4 and argv[1] == "--deflate"
    if len(argv) != 3 and not deflate:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        pack(argv[-2], argv[-1], deflate)
    except PackError as error:
        print(f"pack_payload: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Packs a folder into the setup program's payload archive.

Stored form ("VLPAK001"): the magic, a 32-bit little-endian entry count, then
per file the path length, the data length, the UTF-8 relative path with "/"
separators and the file's bytes. Files are taken in a fixed order (paths
sorted by their UTF-8 bytes).

Compressed form ("VLPAKS01"), with --compress: the files in solid blocks.
After the magic and the entry count, the block count and per block its held
length and its size; then per file the path length, the size, the block, the
offset in the block and the path; then the blocks' held bytes, back to back
(all integers 32-bit little-endian). A block's files follow each other in
archive order and fill it exactly. Each block is one zstd frame at the
strongest level with long-distance matching, or the files as they are where
the frame would not be shorter or the files do not shrink (held length equal
to the size). Files come like with like (the executable first, which the
install reads before the rest, then those worth compressing before those
that are not, each by extension, by name, by path) so that the frames see
what resembles them; every frame is decoded again here, with the setup
program's window limit, and must give back exactly the bytes it packed.

The same folder always gives the same archive.

  pack_payload.py [--compress] FOLDER OUTPUT    pack FOLDER
  pack_payload.py --empty OUTPUT                a stored archive with no entries
"""
import concurrent.futures
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

MAGIC = b"VLPAK001"
BLOCK_MAGIC = b"VLPAKS01"
# Files are gathered into a block until it holds this much; a larger file
# makes a block of its own. A frame sees only what came before it in its own
# block, so larger blocks pack a family of like files once instead of once
# per block (on Wine's PE files, 32 MiB blocks come to three quarters of the
# bytes that 8 MiB blocks take). What a decoding thread holds is the window,
# not the block, so the install's memory does not grow with them; blocks are
# decoded side by side, and a 200 MB payload still makes some seven.
BLOCK_TARGET = 32 << 20
# Files smaller than this go into frames whatever fast deflate makes of them.
SMALL_FILE = 4 << 10
# The farthest a frame looks back (2^23 bytes): the setup program's decoder
# refuses frames with a larger window (BlockDecoder::MaxWindowLog).
WINDOW_LOG = 23
ZSTD_LEVEL = ["--ultra", "-22", f"--long={WINDOW_LOG}"]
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


def pack(folder, output, compress=False):
    if not os.path.isfile(os.path.join(folder, "Vidlark.exe")):
        raise PackError(f"{folder} has no top-level Vidlark.exe")
    entries = collect(folder)
    if len(entries) > MAX_ENTRIES:
        raise PackError(f"{len(entries)} files; the archive holds at most {MAX_ENTRIES}")
    if compress:
        write_block_archive(output, entries)
    else:
        write_archive(output, entries)


def read_file(full):
    with open(full, "rb") as source:
        return source.read()


def write_archive(output, entries):
    temporary = output + ".part"
    with open(temporary, "wb") as out:
        out.write(MAGIC + struct.pack("<I", len(entries)))
        for relative, full in entries:
            data = read_file(full)
            path_bytes = relative.encode("utf-8")
            out.write(struct.pack("<II", len(path_bytes), len(data)) + path_bytes)
            out.write(data)
    os.replace(temporary, output)


def worth_compressing(data):
    """Whether a file goes into a frame: small files always (a solid block
    finds what they share), larger ones when fast deflate takes a thirtieth
    off them. What does not shrink (media, archives, random bytes) is stored
    in blocks of its own, which the install writes file by file on every
    processor instead of decoding one frame on one."""
    if len(data) < SMALL_FILE:
        return True
    return len(zlib.compress(data, 1)) < len(data) - len(data) // 32


def like_with_like(entry, compressible):
    relative = entry[0]
    name = relative.rsplit("/", 1)[-1]
    extension = name.rsplit(".", 1)[-1].lower() if "." in name else ""
    return (relative != "Vidlark.exe", not compressible, extension, name.lower(), relative.encode("utf-8"))


def cut_into_blocks(sizes, compressible):
    """Lists of entry indices, each a block of files in archive order; a
    block holds files that go into a frame or files that do not, never
    both."""
    blocks, current, filled = [], [], 0
    for index, size in enumerate(sizes):
        if current and (filled + size > BLOCK_TARGET or size > BLOCK_TARGET or
                        compressible[index] != compressible[current[0]]):
            blocks.append(current)
            current, filled = [], 0
        current.append(index)
        filled += size
    if current:
        blocks.append(current)
    return blocks


def zstd_program():
    program = shutil.which("zstd")
    if program is None:
        raise PackError("zstd is missing: run scripts/setup.sh")
    return program


def compress_block(zstd, data):
    """The block's held bytes: its zstd frame where that is shorter, else the
    files as they are. The frame is decoded again, within the setup program's
    window limit, and must give back exactly `data`."""
    if not data:
        return data
    with tempfile.NamedTemporaryFile(prefix="vlpak-block-") as block:
        block.write(data)
        block.flush()
        # From a file, so that the frame records its size and its window
        # shrinks to a small block.
        frame = subprocess.run([zstd, *ZSTD_LEVEL, "-q", "-T1", "-c", block.name], check=True,
                               stdout=subprocess.PIPE).stdout
    if len(frame) >= len(data):
        return data
    decoded = subprocess.run([zstd, "-d", "-q", "-c", f"--memory={1 << (WINDOW_LOG - 20)}MB"], input=frame,
                             stdout=subprocess.PIPE)
    if decoded.returncode != 0 or decoded.stdout != data:
        raise PackError(f"a block of {len(data)} bytes does not decode to what was packed")
    return frame


def write_block_archive(output, entries):
    contents = {relative: read_file(full) for relative, full in entries}
    compressible = {relative: worth_compressing(data) for relative, data in contents.items()}
    entries = sorted(entries, key=lambda entry: like_with_like(entry, compressible[entry[0]]))
    contents = [contents[relative] for relative, _ in entries]
    compressible = [compressible[relative] for relative, _ in entries]
    blocks = cut_into_blocks([len(data) for data in contents], compressible)
    zstd = zstd_program()
    places = {}
    block_data = []
    for number, block in enumerate(blocks):
        offset = 0
        for index in block:
            places[index] = (number, offset)
            offset += len(contents[index])
        block_data.append(b"".join(contents[index] for index in block))
    if any(len(data) >= 1 << 32 for data in block_data):
        raise PackError("a block of 4 GiB or more")
    # Blocks compress side by side, one process each.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        held = list(pool.map(lambda block: compress_block(zstd, block[1]) if compressible[block[0][0]] else block[1],
                             zip(blocks, block_data)))

    temporary = output + ".part"
    with open(temporary, "wb") as out:
        out.write(BLOCK_MAGIC + struct.pack("<II", len(entries), len(blocks)))
        for data, kept in zip(block_data, held):
            out.write(struct.pack("<II", len(kept), len(data)))
        for index, (relative, _) in enumerate(entries):
            path_bytes = relative.encode("utf-8")
            block, offset = places[index]
            out.write(struct.pack("<IIII", len(path_bytes), len(contents[index]), block, offset) + path_bytes)
        for kept in held:
            out.write(kept)
    os.replace(temporary, output)


def main(argv):
    if len(argv) == 3 and argv[1] == "--empty":
        write_archive(argv[2], [])
        return 0
    compress = len(argv) == 4 and argv[1] == "--compress"
    if len(argv) != 3 and not compress:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        pack(argv[-2], argv[-1], compress)
    except PackError as error:
        print(f"pack_payload: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

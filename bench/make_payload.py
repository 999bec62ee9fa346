#!/usr/bin/env python3
"""Writes a deterministic payload folder for the benchmarks.

  make_payload.py FOLDER TOTAL_MB FILE_COUNT
  make_payload.py --pe FOLDER TOTAL_MB SOURCE
  make_payload.py --upgrade FOLDER SOURCE

The same arguments always give the same tree: a top-level Vidlark.exe (any
bytes) and FILE_COUNT files of random bytes and mixed sizes, from a few
hundred bytes to a few megabytes, spread over nested folders, TOTAL_MB in all.
With --pe, real files instead, which compress as an application does: the
files directly in SOURCE taken in the order of their names, each one that
still fits within TOTAL_MB, beside a small Vidlark.exe. With --upgrade, the
next version of the finished payload SOURCE: the same tree, except that
every tenth file (in the order of their paths) holds other random bytes of
the same size and every two hundredth is gone; Vidlark.exe is left out, for
the caller to put in. A finished tree is kept (a stamp FOLDER.complete
records it), so running it again costs nothing.
"""
import math
import os
import random
import shutil
import sys


def sizes(rng, total, count):
    # Log-uniform sizes look like a real application: many small files and a
    # few large ones; then scaled so that they add up to the total.
    raw = [math.exp(rng.uniform(math.log(256), math.log(8 << 20))) for _ in range(count)]
    scale = total / sum(raw)
    result = [max(1, int(size * scale)) for size in raw]
    result[-1] += total - sum(result)
    return result


def relative_paths(rng, count):
    folders = [""]
    for index in range(60):
        parent = rng.choice(folders)
        folders.append(f"{parent}dir{index:02d}/")
    return [f"{rng.choice(folders)}file{index:04d}.bin" for index in range(count)]


def copy_real_files(folder, total, source):
    os.makedirs(folder)
    taken = 0
    for name in sorted(os.listdir(source)):
        path = os.path.join(source, name)
        if os.path.islink(path) or not os.path.isfile(path) or name == "Vidlark.exe":
            continue
        size = os.path.getsize(path)
        if taken + size <= total:
            shutil.copyfile(path, os.path.join(folder, name))
            taken += size
    with open(os.path.join(folder, "Vidlark.exe"), "wb") as out:
        out.write(b"MZ")


def next_version(folder, source):
    rng = random.Random(f"vidlark-bench-upgrade-{os.path.basename(source.rstrip('/'))}")
    files = sorted(os.path.relpath(os.path.join(root, name), source).replace(os.sep, "/")
                   for root, _, names in os.walk(source) for name in names)
    files.remove("Vidlark.exe")
    for index, relative in enumerate(files):
        if index % 200 == 199:
            continue
        path = os.path.join(folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if index % 10 == 0:
            with open(path, "wb") as out:
                out.write(rng.randbytes(os.path.getsize(os.path.join(source, relative))))
        else:
            shutil.copyfile(os.path.join(source, relative), path)


def main(argv):
    real = len(argv) == 5 and argv[1] == "--pe"
    upgrade = len(argv) == 4 and argv[1] == "--upgrade"
    if len(argv) != 4 and not real:
        print(__doc__, file=sys.stderr)
        return 2
    if upgrade:
        folder, source = argv[2], argv[3]
        source_stamp = source.rstrip("/") + ".complete"
        if not os.path.exists(source_stamp):
            print(f"{source} is not a finished payload", file=sys.stderr)
            return 2
        signature = f"upgrade of {open(source_stamp).read()} v1"
    elif real:
        folder, total_mb, source = argv[2], int(argv[3]), argv[4]
        signature = f"pe {total_mb} {source} v1"
    else:
        folder, total_mb, count = argv[1], int(argv[2]), int(argv[3])
        signature = f"{total_mb} {count} v1"
    stamp = folder.rstrip("/") + ".complete"
    if os.path.exists(stamp) and open(stamp).read() == signature:
        return 0
    shutil.rmtree(folder, ignore_errors=True)
    if upgrade:
        next_version(folder, source)
        with open(stamp, "w") as out:
            out.write(signature)
        return 0
    if real:
        copy_real_files(folder, total_mb << 20, source)
        with open(stamp, "w") as out:
            out.write(signature)
        return 0
    rng = random.Random(f"vidlark-bench-{total_mb}-{count}")
    executable_size = 1 << 20
    for relative, size in [("Vidlark.exe", executable_size)] + list(
            zip(relative_paths(rng, count), sizes(rng, (total_mb << 20) - executable_size, count))):
        path = os.path.join(folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(rng.randbytes(size))
    # Next to the folder, not in it: every file in it is packed.
    with open(stamp, "w") as out:
        out.write(signature)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

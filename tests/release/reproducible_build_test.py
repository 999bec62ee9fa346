#!/usr/bin/env python3
"""Two builds of the same source in two folders give the same bytes: the
setup program and the application it carries, compared between the build
under test and the scratch build (scratch_build.py) made from a copy of the
source elsewhere. Neither image names the folder it was built in.

    reproducible_build_test.py BUILD_FOLDER
"""
from __future__ import annotations

import sys
from pathlib import Path

from release_rig import Checks
from scratch_build import ScratchBuild

SHOWN_OFFSETS = 8


def differing_offsets(first: bytes, second: bytes) -> list[int]:
    return [offset for offset, (a, b) in enumerate(zip(first, second)) if a != b]


def folder_texts(folder: Path) -> list[bytes]:
    """A folder's path as an image could hold it: in UTF-8 or UTF-16, with
    either separator."""
    texts = []
    for text in {str(folder), str(folder).replace("/", "\\")}:
        texts += [text.encode(), text.encode("utf-16-le")]
    return texts


def main(argv: list[str]) -> int:
    build = Path(argv[1]).resolve()
    scratch = ScratchBuild.of(build)
    checks = Checks()
    images = {
        "VidlarkSetup.exe": (build / "VidlarkSetup.exe", scratch.build / "VidlarkSetup.exe"),
        "Vidlark.exe": (build / "app-publish/Vidlark.exe", scratch.build / "app-publish/Vidlark.exe"),
    }
    for name, (ours, theirs) in images.items():
        first, second = ours.read_bytes(), theirs.read_bytes()
        offsets = differing_offsets(first, second)
        checks.expect(len(first) == len(second) and not offsets,
                      f"{name}: {len(first)} and {len(second)} bytes, {len(offsets)} differ, at "
                      + ", ".join(hex(offset) for offset in offsets[:SHOWN_OFFSETS]))
        for folder in (build, scratch.build, scratch.source):
            checks.expect(not any(text in second for text in folder_texts(folder)),
                          f"{name} of the scratch build names the folder {folder}")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))

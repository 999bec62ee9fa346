"""A second build of the project, from a copy of its source in another
folder, made the way a release is made. It is kept between runs in
BUILD_FOLDER/scratch, so that a later run makes again only what changed.

    scratch_build.py BUILD_FOLDER [-DNAME=VALUE ...]

makes it (the settings are the ones the first build was configured with).
The tests that compare with it import `ScratchBuild`.
"""
from __future__ import annotations

import filecmp
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD_TIMEOUT_S = 3000
# What the comparisons need: the setup program, which carries Vidlark.exe
# in its payload, and the package manifest written from it.
TARGETS = ["VidlarkSetup", "vidlark_package_manifest"]


@dataclass(frozen=True)
class ScratchBuild:
    source: Path
    build: Path

    @staticmethod
    def of(build_folder: Path) -> "ScratchBuild":
        scratch = Path(build_folder).resolve() / "scratch"
        return ScratchBuild(source=scratch / "source", build=scratch / "build")

    def make(self) -> subprocess.CompletedProcess:
        """Builds what the comparisons need; the compiler really runs (no
        compiler cache), so that what it embeds is what is compared."""
        environment = dict(os.environ, CCACHE_DISABLE="1")
        arguments = ["cmake", "--build", str(self.build), "--target", *TARGETS]
        print("run:", " ".join(arguments), flush=True)
        return subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=BUILD_TIMEOUT_S, env=environment)


def _skipped(relative: Path) -> bool:
    """Build folders, the repository and caches are not source."""
    top = relative.parts[0]
    return top.startswith("build") or top == ".git" or "__pycache__" in relative.parts


def mirror_source(target: Path) -> None:
    """Makes `target` hold exactly the files of the source tree. A file whose
    bytes changed is written anew, with the time of now, so that the build
    sees it changed even when the source's copy is older."""
    wanted = set()
    for folder, folders, files in os.walk(ROOT):
        relative_folder = Path(folder).relative_to(ROOT)
        folders[:] = [name for name in folders if not _skipped(relative_folder / name)]
        for name in files:
            relative = relative_folder / name
            if _skipped(relative):
                continue
            wanted.add(relative)
            copy = target / relative
            if not copy.is_file() or not filecmp.cmp(ROOT / relative, copy, shallow=False):
                copy.parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(ROOT / relative, copy)
                shutil.copymode(ROOT / relative, copy)
    for folder, _, files in os.walk(target):
        for name in files:
            if (Path(folder) / name).relative_to(target) not in wanted:
                (Path(folder) / name).unlink()


def main(argv: list[str]) -> int:
    scratch = ScratchBuild.of(Path(argv[1]))
    mirror_source(scratch.source)
    configure = ["cmake", "--preset", "default", "-S", str(scratch.source), "-B", str(scratch.build),
                 "-DVIDLARK_BUILD_TESTS=OFF", *argv[2:]]
    print("run:", " ".join(configure), flush=True)
    for result in (subprocess.run(configure, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=BUILD_TIMEOUT_S), scratch.make()):
        if result.returncode != 0:
            print(f"{result.stdout[-4000:]}{result.stderr[-4000:]}", flush=True)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

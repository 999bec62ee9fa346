#!/usr/bin/env python3
"""The version is written once, in the project() call: changed in that one
line of the scratch build's source (scratch_build.py), it shows everywhere
the product states it. The version resources of both programs, the user
agent, DisplayVersion and the install manifest of a real install, the
extension's manifest, the package manifest and the README's deployment
section all carry the new version, and none the old one.

    version_change_test.py BUILD_FOLDER WINE_RUN PREFIX
"""
from __future__ import annotations

import json
import re
import struct
import subprocess
import sys
from pathlib import Path

import yaml

from release_rig import (Checks, Wine, clean_folder, error_log, facts, register_runtimes, registry_values,
                         unregister, user_path, wait_for_key_removal, windows_path_of_host_file)
from scratch_build import ScratchBuild

NEW_VERSION = (9, 8, 7)
PROJECT_LINE = re.compile(r"^(project\(\S+ VERSION )(\S+)( .*)$", re.MULTILINE)
RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


def resource_data(image: bytes, kind: int) -> list[bytes]:
    """The data of every resource of one type in a PE image."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    section_count, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    resource_rva = struct.unpack_from("<I", image, optional + 112 + 2 * 8)[0]  # the third data directory
    sections = [struct.unpack_from("<III", image, optional + optional_size + 40 * i + 12)
                for i in range(section_count)]  # virtual address, raw size, raw offset

    def offset(rva: int) -> int:
        for address, size, raw in sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    base = offset(resource_rva)

    def entries(directory: int) -> list[tuple[int, int]]:
        named, numbered = struct.unpack_from("<HH", image, base + directory + 12)
        return [struct.unpack_from("<II", image, base + directory + 16 + 8 * i) for i in range(named + numbered)]

    found = []
    for identifier, target in entries(0):
        if identifier != kind:
            continue
        for _, names in entries(target & 0x7FFFFFFF):
            for _, language in entries(names & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + language)
                found.append(image[offset(rva):offset(rva) + size])
    return found


def version_block(image: bytes) -> tuple[tuple[int, int, int, int], dict[str, str]]:
    """The fixed file version and the version strings of an image's one
    version resource."""
    blocks = resource_data(image, RT_VERSION)
    if len(blocks) != 1:
        raise ValueError(f"{len(blocks)} version resources")
    block = blocks[0]
    fixed = block.index(struct.pack("<I", FIXED_FILE_INFO_SIGNATURE))
    most, least = struct.unpack_from("<II", block, fixed + 8)
    strings = {}
    for match in re.finditer(rb"((?:[A-Za-z]\0)+)\0\0", block):
        key_end = match.end()
        start = match.start() - 6
        length, value_length, kind = struct.unpack_from("<HHH", block, start)
        if kind != 1 or value_length == 0 or start + length > len(block):
            continue
        value_start = start + ((key_end - start + 3) & ~3)
        value = block[value_start:value_start + 2 * value_length].decode("utf-16-le").rstrip("\0")
        strings[match.group(1).decode("utf-16-le")] = value
    return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF), strings


def change_version(cmake_lists: Path, version: str) -> str:
    """Rewrites the version in the project() call; returns the old one."""
    text = cmake_lists.read_text(encoding="utf-8")
    matches = PROJECT_LINE.findall(text)
    if len(matches) != 1:
        raise ValueError(f"{cmake_lists}: {len(matches)} project() calls with a version")
    cmake_lists.write_text(PROJECT_LINE.sub(lambda m: m.group(1) + version + m.group(3), text), encoding="utf-8")
    return matches[0][1]


def main(argv: list[str]) -> int:
    build, wine = Path(argv[1]).resolve(), Wine(argv[2], argv[3])
    scratch = ScratchBuild.of(build)
    checks = Checks()
    new = ".".join(map(str, NEW_VERSION))
    cmake_lists = scratch.source / "CMakeLists.txt"
    old = change_version(cmake_lists, new)
    try:
        result = scratch.make()
        if not checks.expect(result.returncode == 0, f"the build with {new}: {result.stdout[-4000:]}{result.stderr[-4000:]}"):
            return checks.finish()
        check_built_files(checks, scratch.build, old, new)
        check_readme(checks, scratch, old, new)
        check_install(checks, wine, scratch.build, old, new)
    finally:
        # Left changed, the scratch build would compare as another release.
        change_version(cmake_lists, old)
    return checks.finish()


def check_built_files(checks: Checks, build: Path, old: str, new: str) -> None:
    product = facts.read_product(facts.facts_file(build))
    checks.expect(product.version == new, f"the release tools read the version {product.version}")
    for image in (build / product.setup_file_name, build / "app-publish" / product.executable_name):
        fixed, strings = version_block(image.read_bytes())
        checks.expect(fixed == NEW_VERSION + (0,), f"{image.name}: fixed version {fixed}")
        checks.expect(strings.get("ProductVersion") == new and strings.get("FileVersion") == new + ".0",
                      f"{image.name}: version strings {strings}")
    setup = (build / product.setup_file_name).read_bytes()
    named = json.loads(facts.facts_file(build).read_text(encoding="utf-8"))["setup"]["userAgentProduct"]
    user_agent = f"{named}/{new}"
    checks.expect(user_agent.encode("utf-16-le") in setup, f"{product.setup_file_name} has no user agent {user_agent}")
    # The payload's texts are UTF-8; every text of the program itself is UTF-16.
    checks.expect(old.encode("utf-16-le") not in setup, f"{product.setup_file_name} still names {old}")

    extension = json.loads((build / "app-publish/extension/manifest.json").read_text(encoding="utf-8"))
    checks.expect(extension.get("version") == new, f"the extension's manifest has version {extension.get('version')}")
    for manifest in sorted((build / "package-manifest").glob("*.yaml")):
        document = yaml.safe_load(manifest.read_text(encoding="utf-8"))
        shown = {document.get("PackageVersion")} | {
            entry.get("DisplayVersion") for entry in document.get("AppsAndFeaturesEntries", [])}
        checks.expect(shown == {new}, f"{manifest.name} has the versions {shown}")


def check_readme(checks: Checks, scratch: ScratchBuild, old: str, new: str) -> None:
    tool = [sys.executable, str(scratch.source / "tools/deployment_readme.py")]
    facts_path = str(facts.facts_file(scratch.build))
    readme = scratch.source / "README.md"
    stale = subprocess.run([*tool, "--check", facts_path, str(readme)], capture_output=True, text=True)
    checks.expect(stale.returncode == 1, f"the README with {old} passed the check against {new}")
    written = scratch.build / "README.md"
    written.write_text(readme.read_text(encoding="utf-8"), encoding="utf-8")
    subprocess.run([*tool, facts_path, str(written)], check=True)
    section = written.read_text(encoding="utf-8")
    checks.expect(f"`{new}` for this build" in section and old not in section,
                  "the README's deployment section does not state the new version alone")


def check_install(checks: Checks, wine: Wine, build: Path, old: str, new: str) -> None:
    product = facts.read_product(facts.facts_file(build))
    folder = user_path(wine, "Version Test", product.registry_name)
    clean_folder(wine, folder)
    undo = register_runtimes(wine)
    try:
        setup = windows_path_of_host_file(build / product.setup_file_name)
        code = wine.run(setup, "--silent", "--dir", folder, check=False).returncode
        if not checks.expect(code == 0, f"the install: exit code {code}: {error_log(wine)}"):
            return
        values = registry_values(wine, product.uninstall_key) or {}
        checks.expect(values.get("DisplayVersion") == new, f"DisplayVersion is {values.get('DisplayVersion')}")
        marker = Path(wine.unix_path(folder)) / f"{product.manifest_prefix}-install.json"
        identity = json.loads(marker.read_text(encoding="utf-8"))
        checks.expect(identity.get("version") == new, f"the install manifest has version {identity.get('version')}")
        installed = windows_path_of_host_file(Path(wine.unix_path(folder)) / product.setup_file_name)
        code = wine.run(installed, "--uninstall", "--dir", folder, "--silent", check=False).returncode
        checks.expect(code == 0 and wait_for_key_removal(wine, product.uninstall_key),
                      f"the uninstall: exit code {code}, key still there")
    finally:
        unregister(wine, undo)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""A signed release build, made as the README says, with a throw-away
certificate authority made here and trusted in the test prefix only:
osslsigncode accepts the signature, the signed program installs and passes
its self-test, and a one-byte change anywhere in the file is caught.

    signed_build_test.py BUILD_FOLDER WINE_RUN PREFIX PAYLOAD_FOLDER TRUST_HELPER

The release build lives in BUILD_FOLDER/signed-release and is kept, so that
a second run only links and signs again.
"""
from __future__ import annotations

import hashlib
import random
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import yaml

from release_rig import (ROOT, Checks, Wine, clean_folder, error_log, facts, register_runtimes, registry_values,
                         split_command_line, unregister, user_path, wait_for_key_removal, windows_path_of_host_file)

BUILD_TIMEOUT_S = 3000
VERIFY_TIMEOUT_S = 60
INSTALLER_URL = "https://downloads.example.com/VidlarkSetup.exe"
SAMPLED_OFFSETS = 24
CHECKSUM_WARNING = "invalid PE checksum"


def run_host(arguments: list[str], timeout: int) -> subprocess.CompletedProcess:
    print("run:", " ".join(arguments), flush=True)
    return subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)


def verify(ca: Path, file: Path) -> subprocess.CompletedProcess:
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(file)], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=VERIFY_TIMEOUT_S)


def tamper_offsets(data: bytes) -> dict[str, int]:
    """Places in every part of the image, the signature included, and a
    spread of others."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    section_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    certificate_entry = optional + 112 + 4 * 8  # the fifth data directory of a 64-bit image
    table, table_size = struct.unpack_from("<II", data, certificate_entry)
    offsets = {
        "DOS header": 0, "new header offset": 0x3C, "DOS stub": 0x50, "PE signature": pe, "machine": pe + 4,
        "PE checksum": optional + 64, "subsystem": optional + 68, "certificate table entry": certificate_entry,
        "certificate table size": certificate_entry + 4, "certificate header": table,
        "signature start": table + 8, "signature middle": table + table_size // 2, "last byte": len(data) - 1,
    }
    for index in range(section_count):
        header = pe + 24 + optional_size + 40 * index
        name = data[header:header + 8].rstrip(b"\0").decode(errors="replace")
        raw_size, raw_offset = struct.unpack_from("<II", data, header + 16)
        if raw_size:
            offsets[f"section {name} start"] = raw_offset
            offsets[f"section {name} middle"] = raw_offset + raw_size // 2
    spread = random.Random(len(data))
    for index in range(SAMPLED_OFFSETS):
        offsets[f"sample {index}"] = spread.randrange(len(data))
    return offsets


def blind_to_the_signature(data: bytes, offset: int) -> bool:
    """Authenticode leaves out the PE checksum and the alignment padding after
    the signature; osslsigncode reports a change there only as an invalid
    checksum, since the checksum covers every byte."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    checksum = pe + 24 + 64
    table, table_size = struct.unpack_from("<II", data, pe + 24 + 112 + 32)
    signature_length = _der_length(data, table + 8)
    return checksum <= offset < checksum + 4 or table + 8 + signature_length <= offset < table + table_size


def _der_length(data: bytes, start: int) -> int:
    """Length of the DER element at `start`, its header included."""
    first = data[start + 1]
    if first < 0x80:
        return 2 + first
    count = first & 0x7F
    return 2 + count + int.from_bytes(data[start + 2:start + 2 + count], "big")


def main(argv: list[str]) -> int:
    build = Path(argv[1])
    with tempfile.TemporaryDirectory(prefix="signing-", dir=build) as work:
        return check_signed_build(build, *argv[2:6], Path(work))


def check_signed_build(build: Path, wine_run: str, prefix: str, payload: str, trust_helper: str, work: Path) -> int:
    wine = Wine(wine_run, prefix)
    product = facts.read_product(facts.facts_file(build))
    checks = Checks()
    release = build / "signed-release"
    certificates = work / "certificates"
    subprocess.run(["bash", str(ROOT / "tools/make_test_certificates.sh"), str(certificates)], check=True)
    ca = certificates / "ca.pem"

    # A file signed by an earlier run would keep that run's certificate.
    (release / product.setup_file_name).unlink(missing_ok=True)
    configure, compile_, verify_command = facts.signed_build_commands(
        root=str(ROOT), build=str(release), payload=payload, certificate=str(certificates / "signer.pem"),
        key=str(certificates / "signer.key"), timestamp_url=None, installer_url=INSTALLER_URL, ca=str(ca))
    for command in (configure, compile_):
        result = run_host(command, BUILD_TIMEOUT_S)
        if not checks.expect(result.returncode == 0, f"{command[:2]}: exit code {result.returncode}\n"
                             f"{result.stdout[-3000:]}{result.stderr[-3000:]}"):
            return checks.finish()
    result = run_host(verify_command, VERIFY_TIMEOUT_S)
    checks.expect(result.returncode == 0, f"osslsigncode verify refused the signed build:\n{result.stdout}{result.stderr}")
    checks.expect(CHECKSUM_WARNING not in result.stdout + result.stderr, "the signed build's PE checksum is wrong")

    signed = release / product.setup_file_name
    data = signed.read_bytes()
    manifest = yaml.safe_load((release / "package-manifest" / f"{product.package_identifier}.installer.yaml")
                              .read_text(encoding="utf-8"))
    checks.expect(manifest["Installers"][0]["InstallerSha256"].lower() == hashlib.sha256(data).hexdigest(),
                  "the release manifest's digest is not the signed file's")
    checks.expect(manifest["Installers"][0]["InstallerUrl"] == INSTALLER_URL, "the release manifest's address")

    wine.run(trust_helper, "--trust-ca", windows_path_of_host_file(certificates / "ca.der"))
    program = windows_path_of_host_file(signed)
    code = wine.run(program, "--test-core-extract", check=False).returncode
    checks.expect(code == 0, f"the signed program's self-test: exit code {code}: {error_log(wine)}")

    folder = user_path(wine, "Signed Test", "Vidlark")
    undo = register_runtimes(wine)
    try:
        clean_folder(wine, folder)
        code = wine.run(program, facts.SILENT_SWITCH, "--dir", folder, check=False).returncode
        checks.expect(code == 0, f"the signed program's silent install: exit code {code}: {error_log(wine)}")
        values = registry_values(wine, product.uninstall_key) or {}
        checks.expect(values.get("DisplayVersion") == product.version and values.get("InstallLocation") == folder,
                      f"the signed program's installation: {values}")
        installed = Path(wine.unix_path(folder), product.setup_file_name)
        checks.expect(installed.is_file() and installed.read_bytes() == data,
                      "the installed setup program is not the signed file")
        quiet = values.get("QuietUninstallString")
        if quiet:
            wine.run(*split_command_line(quiet), check=False)
            checks.expect(wait_for_key_removal(wine, product.uninstall_key), "the signed program did not uninstall")
    finally:
        unregister(wine, undo)

    tampered = work / "tampered.exe"
    for name, offset in tamper_offsets(data).items():
        changed = bytearray(data)
        changed[offset] ^= 0x01
        tampered.write_bytes(changed)
        result = verify(ca, tampered)
        if blind_to_the_signature(data, offset):
            checks.expect(result.returncode != 0 or CHECKSUM_WARNING in result.stdout + result.stderr,
                          f"a change at {offset} ({name}) went unreported")
        else:
            checks.expect(result.returncode != 0, f"osslsigncode verify accepted a change at {offset} ({name})")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))

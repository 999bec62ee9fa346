#!/usr/bin/env python3
"""Writes the package manager's manifest of the built setup program: the
version, default-locale and installer files of the multi-file form.

    make_package_manifest.py FACTS SETUP_EXE OUTPUT_FOLDER [INSTALLER_URL]

FACTS is the build's product facts file (BUILD/facts/product_facts.json).

The installer file carries the SHA-256 of SETUP_EXE, so this runs after the
program has been linked and signed. Without INSTALLER_URL the manifest names
a placeholder address that no client can download from.
"""
from __future__ import annotations

import hashlib
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import release_facts as facts  # noqa: E402


def scalar(value) -> str:
    # A JSON scalar is a YAML scalar too, and quotes whatever needs it.
    return json.dumps(value, ensure_ascii=False)


def header(kind: str) -> str:
    return (f"# Made by tools/make_package_manifest.py from the build; do not edit.\n"
            f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{facts.MANIFEST_VERSION}.schema.json\n\n")


def version_manifest(product: facts.Product) -> str:
    return header("version") + "".join([
        f"PackageIdentifier: {scalar(product.package_identifier)}\n",
        f"PackageVersion: {scalar(product.version)}\n",
        f"DefaultLocale: {scalar(facts.LOCALE)}\n",
        "ManifestType: version\n",
        f"ManifestVersion: {facts.MANIFEST_VERSION}\n",
    ])


def locale_manifest(product: facts.Product) -> str:
    return header("defaultLocale") + "".join([
        f"PackageIdentifier: {scalar(product.package_identifier)}\n",
        f"PackageVersion: {scalar(product.version)}\n",
        f"PackageLocale: {scalar(facts.LOCALE)}\n",
        f"Publisher: {scalar(product.publisher)}\n",
        f"PackageName: {scalar(product.display_name)}\n",
        f"License: {scalar(facts.LICENSE)}\n",
        f"ShortDescription: {scalar(facts.SHORT_DESCRIPTION)}\n",
        "ManifestType: defaultLocale\n",
        f"ManifestVersion: {facts.MANIFEST_VERSION}\n",
    ])


def installer_manifest(product: facts.Product, sha256: str, url: str) -> str:
    codes = "".join(
        f"  # {code}: {meaning}\n"
        f"  - InstallerReturnCode: {code}\n"
        f"    ReturnResponse: {facts.RETURN_RESPONSES.get(code, 'contactSupport')}\n"
        for code, meaning in facts.EXIT_CODES if code != 0)
    return header("installer") + "".join([
        f"PackageIdentifier: {scalar(product.package_identifier)}\n",
        f"PackageVersion: {scalar(product.version)}\n",
        "InstallerType: exe\n",
        "Scope: user\n",
        "InstallModes:\n  - interactive\n  - silent\n  - silentWithProgress\n",
        "InstallerSwitches:\n",
        f"  Silent: {scalar(facts.SILENT_SWITCH)}\n",
        f"  SilentWithProgress: {scalar(facts.PASSIVE_SWITCH)}\n",
        f"  InstallLocation: {scalar(facts.INSTALL_LOCATION_SWITCH)}\n",
        f"  Repair: {scalar(facts.REPAIR_SWITCH)}\n",
        f"  Log: {scalar(facts.LOG_SWITCH)}\n",
        "# 0 is success; the program returns no other success code.\n",
        "ExpectedReturnCodes:\n",
        codes,
        "# A new version installs over the one that is there, in its folder.\n",
        "UpgradeBehavior: install\n",
        "RepairBehavior: installer\n",
        "Dependencies:\n",
        "  PackageDependencies:\n",
        f"    - PackageIdentifier: {scalar(facts.RUNTIME_PACKAGE)}\n",
        f"      MinimumVersion: {scalar(product.required_runtime)}\n",
        f"    - PackageIdentifier: {scalar(facts.WEBVIEW_PACKAGE)}\n",
        "# The name of the Add/Remove Programs key, below HKCU.\n",
        f"ProductCode: {scalar(product.registry_name)}\n",
        "AppsAndFeaturesEntries:\n",
        f"  - DisplayName: {scalar(product.display_name)}\n",
        f"    Publisher: {scalar(product.publisher)}\n",
        f"    DisplayVersion: {scalar(product.version)}\n",
        f"    ProductCode: {scalar(product.registry_name)}\n",
        "    InstallerType: exe\n",
        "InstallationMetadata:\n",
        f"  DefaultInstallLocation: {scalar(product.default_folder)}\n",
        "Installers:\n",
        "  - Architecture: x64\n",
        f"    InstallerUrl: {scalar(url)}\n",
        f"    InstallerSha256: {sha256}\n",
        "ManifestType: installer\n",
        f"ManifestVersion: {facts.MANIFEST_VERSION}\n",
    ])


def main(argv: list[str]) -> int:
    if len(argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    product = facts.read_product(Path(argv[1]))
    setup, output = Path(argv[2]), Path(argv[3])
    url = argv[4] if len(argv) == 5 and argv[4] else facts.PLACEHOLDER_INSTALLER_URL
    sha256 = hashlib.sha256(setup.read_bytes()).hexdigest().upper()
    output.mkdir(parents=True, exist_ok=True)
    name = product.package_identifier
    files = {
        f"{name}.yaml": version_manifest(product),
        f"{name}.locale.{facts.LOCALE}.yaml": locale_manifest(product),
        f"{name}.installer.yaml": installer_manifest(product, sha256, url),
    }
    for file_name, text in files.items():
        (output / file_name).write_text(text, encoding="utf-8", newline="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

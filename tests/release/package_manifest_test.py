#!/usr/bin/env python3
"""The package manifest the build wrote: valid against the format's schemas,
naming the built file's digest, and naming only switches the program takes
and codes it returns. The install runs exactly as the manifest's switches
say, and its result is read through the manifest's detection rule (the
product code as the Add/Remove Programs key, its DisplayVersion).

    package_manifest_test.py BUILD_FOLDER WINE_RUN PREFIX
"""
from __future__ import annotations

import hashlib
import json
import re
import sys
from pathlib import Path

import jsonschema
import yaml

from release_rig import (ROOT, Checks, Wine, clean_folder, error_log, facts, register_runtimes, registry_values,
                         remove_error_log, split_command_line, unregister, user_path, wait_for_key_removal,
                         windows_path_of_host_file)

SCHEMAS = Path(__file__).resolve().parent / "schemas"
SWITCH_NAMES = ("Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log", "Upgrade", "Custom",
                "Repair")


def load_manifests(folder: Path, identifier: str) -> dict[str, dict]:
    files = {
        "version": folder / f"{identifier}.yaml",
        "defaultLocale": folder / f"{identifier}.locale.{facts.LOCALE}.yaml",
        "installer": folder / f"{identifier}.installer.yaml",
    }
    return {kind: yaml.safe_load(path.read_text(encoding="utf-8")) for kind, path in files.items()}


def accepted_options() -> set[str]:
    """The option words the command-line parser compares arguments with."""
    source = (ROOT / "src/base/options.cpp").read_text(encoding="utf-8")
    return {word.lower() for word in re.findall(r'CommandWordEquals\(argument, L"(--[a-z-]+)"\)', source)}


def switch_words(installer: dict) -> list[str]:
    switches = dict(installer.get("InstallerSwitches") or {})
    for entry in installer["Installers"]:
        switches.update(entry.get("InstallerSwitches") or {})
    return [word for name in SWITCH_NAMES if switches.get(name)
            for word in split_command_line(switches[name])]


def merged_switches(installer: dict) -> dict[str, str]:
    switches = dict(installer.get("InstallerSwitches") or {})
    switches.update(installer["Installers"][0].get("InstallerSwitches") or {})
    return switches


def main(argv: list[str]) -> int:
    build, wine_run, prefix = Path(argv[1]), argv[2], argv[3]
    wine = Wine(wine_run, prefix)
    product = facts.read_product(facts.facts_file(build))
    checks = Checks()

    manifests = load_manifests(build / "package-manifest", product.package_identifier)
    for kind, document in manifests.items():
        schema = json.loads((SCHEMAS / f"manifest.{kind}.1.10.0.json").read_text(encoding="utf-8"))
        errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(document), key=lambda e: list(e.path))
        checks.expect(not errors, f"{kind} manifest: " + "; ".join(
            f"{'/'.join(map(str, e.path))}: {e.message}" for e in errors))
        checks.expect(document["ManifestType"] == kind, f"{kind} manifest has type {document['ManifestType']}")
        checks.expect(document["PackageIdentifier"] == product.package_identifier
                      and document["PackageVersion"] == product.version, f"{kind} manifest names another package")

    installer = manifests["installer"]
    setup = build / "VidlarkSetup.exe"
    digest = hashlib.sha256(setup.read_bytes()).hexdigest()
    checks.expect(installer["Installers"][0]["InstallerSha256"].lower() == digest,
                  f"InstallerSha256 {installer['Installers'][0]['InstallerSha256']} is not the built file's {digest}")

    options = accepted_options()
    for word in switch_words(installer):
        if word.startswith("-"):
            checks.expect(word.lower() in options, f"switch {word} is not an option of the program")

    failure_codes = {entry["InstallerReturnCode"] for entry in installer.get("ExpectedReturnCodes") or []}
    success_codes = {0, *(installer.get("InstallerSuccessCodes") or [])}
    checks.expect(failure_codes == {code for code, _ in facts.EXIT_CODES} - success_codes,
                  f"return codes {sorted(failure_codes)} are not the program's failure codes")
    # A run that met another one is retried by the package manager, not reported.
    responses = {entry["InstallerReturnCode"]: entry["ReturnResponse"]
                 for entry in installer.get("ExpectedReturnCodes") or []}
    checks.expect(responses.get(1618) == "installInProgress",
                  f"1618 is answered with {responses.get(1618)!r}, not installInProgress")
    # An older version over a newer one is refused as what it is.
    checks.expect(responses.get(1638) == "downgrade",
                  f"1638 is answered with {responses.get(1638)!r}, not downgrade")

    switches = merged_switches(installer)
    key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + installer["ProductCode"]
    entry = installer["AppsAndFeaturesEntries"][0]
    folder = user_path(wine, "Package Test", "Vid lark")  # a blank, so the switch's quotes matter
    program = windows_path_of_host_file(setup)
    undo = register_runtimes(wine)
    try:
        def run(*switch_names: str, location: str | None = None, log: str | None = None) -> int:
            words = []
            for name in switch_names:
                text = switches[name]
                if location is not None:
                    text = text.replace("<INSTALLPATH>", location)
                if log is not None:
                    text = text.replace("<LOGPATH>", log)
                words += split_command_line(text)
            print("run:", program, *words, flush=True)
            return wine.run(program, *words, check=False).returncode

        def detected() -> dict[str, str] | None:
            return registry_values(wine, key)

        # The log the package manager names, in a folder with a blank too.
        log = user_path(wine, "Package Test", "Logs of runs", "install.log")
        for mode in ("Silent", "SilentWithProgress"):
            clean_folder(wine, folder)
            clean_folder(wine, log.rsplit("\\", 1)[0])
            Path(wine.unix_path(log)).parent.mkdir()
            remove_error_log(wine, product)
            code = run(mode, "InstallLocation", "Log", location=folder, log=log)
            checks.expect(code == 0, f"{mode} install: exit code {code}: {error_log(wine)}")
            log_text = Path(wine.unix_path(log)).read_text(encoding="utf-8") if Path(wine.unix_path(log)).exists() else ""
            checks.expect("] Exit code 0" in log_text, f"{mode} install: the named log holds {log_text[-300:]!r}")
            values = detected() or {}
            checks.expect(values.get("DisplayVersion") == installer["PackageVersion"] == entry["DisplayVersion"],
                          f"{mode} install: detected version {values.get('DisplayVersion')}")
            checks.expect(values.get("DisplayName") == entry["DisplayName"]
                          and values.get("Publisher") == entry["Publisher"],
                          f"{mode} install: Add/Remove Programs shows {values}")
            checks.expect(values.get("InstallLocation") == folder,
                          f"{mode} install: installed into {values.get('InstallLocation')}, not {folder}")

            code = run("Repair", "Silent")
            checks.expect(code == 0, f"repair after the {mode} install: exit code {code}: {error_log(wine)}")
            checks.expect((detected() or {}).get("InstallLocation") == folder, "repair moved the installation")

            quiet = (detected() or {}).get("QuietUninstallString", "")
            code = wine.run(*split_command_line(quiet), check=False).returncode
            checks.expect(code == 0 and wait_for_key_removal(wine, key),
                          f"uninstall by QuietUninstallString: exit code {code}, key still there")

        # The failure code: a drive root is refused by every mode.
        remove_error_log(wine, product)
        code = run("Silent", "InstallLocation", location="C:\\")
        checks.expect(code in failure_codes, f"a refused folder gave exit code {code}")
        checks.expect(detected() is None, "a failed install was detected as installed")
    finally:
        unregister(wine, undo)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The README's section for administrators: up to date with the facts it is
made from, and every command line in it run once here, each result read the
way a deployment tool reads it (exit code, error log, detection rule).

    deployment_test.py BUILD_FOLDER WINE_RUN PREFIX
"""
from __future__ import annotations

import subprocess
import sys
from pathlib import Path

from release_rig import (ROOT, Checks, Wine, clean_folder, error_log, expand, facts, register_runtimes, registry_values,
                         remove_error_log, split_command_line, temp_folder, unregister, user_path,
                         wait_for_key_removal, windows_path_of_host_file)


def main(argv: list[str]) -> int:
    build, wine_run, prefix = Path(argv[1]), argv[2], argv[3]
    wine = Wine(wine_run, prefix)
    product = facts.read_product(facts.facts_file(build))
    checks = Checks()

    readme = subprocess.run([sys.executable, str(ROOT / "tools/deployment_readme.py"), "--check",
                             str(facts.facts_file(build)), str(ROOT / "README.md")], capture_output=True, text=True)
    checks.expect(readme.returncode == 0, "README: " + readme.stdout.strip())

    key = product.uninstall_key
    default_folder = expand(wine, "LOCALAPPDATA") + "\\" + product.registry_name
    chosen_folder = user_path(wine, "Deploy Test", "Vid lark")  # a blank, so the quoting counts
    program = windows_path_of_host_file(build / product.setup_file_name)

    def commands(folder: str) -> dict[str, str]:
        return dict(facts.deployment_commands(product, program, folder))

    def run(title: str, folder: str) -> int:
        command = commands(folder)[title]
        print("run:", command, flush=True)
        return wine.run(*split_command_line(command), check=False).returncode

    def expect_installed(title: str, folder: str) -> None:
        values = registry_values(wine, key) or {}
        checks.expect(values.get("DisplayVersion") == product.version,
                      f"{title}: detected version {values.get('DisplayVersion')}")
        checks.expect(values.get("InstallLocation") == folder,
                      f"{title}: installed into {values.get('InstallLocation')}, not {folder}")
        checks.expect(Path(wine.unix_path(folder), product.executable_name).is_file(),
                      f"{title}: no {product.executable_name} in {folder}")

    def expect_removed(title: str, code: int, folder: str) -> None:
        checks.expect(code == 0, f"{title}: exit code {code}: {error_log(wine)}")
        checks.expect(wait_for_key_removal(wine, key), f"{title}: the key is still there")
        checks.expect(not Path(wine.unix_path(folder), product.executable_name).exists(),
                      f"{title}: {product.executable_name} is still in {folder}")

    titles = [title for title, _ in facts.deployment_commands(product, program, chosen_folder)]
    install_default, install_chosen, repair, uninstall, install_passive = titles
    undo = register_runtimes(wine)
    try:
        for folder in (default_folder, chosen_folder):
            clean_folder(wine, folder)

        code = run(install_default, default_folder)
        checks.expect(code == 0, f"{install_default}: exit code {code}: {error_log(wine)}")
        expect_installed(install_default, default_folder)
        expect_removed(uninstall, run(uninstall, default_folder), default_folder)

        code = run(install_chosen, chosen_folder)
        checks.expect(code == 0, f"{install_chosen}: exit code {code}: {error_log(wine)}")
        expect_installed(install_chosen, chosen_folder)
        Path(wine.unix_path(chosen_folder), product.executable_name).unlink()
        code = run(repair, chosen_folder)
        checks.expect(code == 0, f"{repair}: exit code {code}: {error_log(wine)}")
        expect_installed(repair, chosen_folder)
        expect_removed(uninstall, run(uninstall, chosen_folder), chosen_folder)

        code = run(install_passive, chosen_folder)
        checks.expect(code == 0, f"{install_passive}: exit code {code}: {error_log(wine)}")
        expect_installed(install_passive, chosen_folder)
        quiet = (registry_values(wine, key) or {}).get("QuietUninstallString", "")
        checks.expect(quiet == commands(chosen_folder)[uninstall],
                      f"QuietUninstallString {quiet!r} is not the documented uninstall command")
        expect_removed(uninstall, run(uninstall, chosen_folder), chosen_folder)

        # The documented failure: exit code 1, and the message in the error log.
        remove_error_log(wine, product)
        code = wine.run(program, facts.SILENT_SWITCH, "--dir", "C:\\", check=False).returncode
        checks.expect(code == facts.FAILURE_CODE, f"a refused folder gave exit code {code}")
        log = temp_folder(wine) / product.error_log_name
        checks.expect(log.is_file() and log.read_bytes().startswith(b"\xff\xfe"),
                      f"no UTF-16LE {product.error_log_name} in %TEMP% after a failed run")
        checks.expect(registry_values(wine, key) is None, "a failed install was detected as installed")
    finally:
        unregister(wine, undo)
        remove_error_log(wine, product)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Runs the built setup program in the test prefix the way a deployment tool
does: from a command line, reading the result through the exit code and the
Add/Remove Programs key."""
from __future__ import annotations

import os
import re
import shutil
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

from browser_round_trip import Failure, Wine, error_log, register_runtimes  # noqa: E402,F401
import release_facts as facts  # noqa: E402,F401

UNINSTALL_WAIT_S = 120


def split_command_line(command: str) -> list[str]:
    """Words of a Windows command line without escaped quotes, as the
    system's splitter makes them: blanks separate, double quotes group."""
    words, word, quoted, started = [], [], False, False
    for character in command:
        if character == '"':
            quoted, started = not quoted, True
        elif character in " \t" and not quoted:
            if started:
                words.append("".join(word))
            word, started = [], False
        else:
            word.append(character)
            started = True
    if quoted:
        raise Failure(f"unbalanced quotes: {command}")
    if started:
        words.append("".join(word))
    return words


def quote(path: str) -> str:
    return f'"{path}"' if any(c in path for c in " \t") else path


def windows_path_of_host_file(path: Path) -> str:
    """A host file as Wine's drive Z: shows it."""
    return "Z:" + str(path.resolve()).replace("/", "\\")


def registry_values(wine: Wine, key: str) -> dict[str, str] | None:
    """The REG_SZ values of a key, or None when the key is missing."""
    result = wine.run("reg", "query", key, check=False)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode(errors="replace").replace("\r", "").splitlines():
        match = re.match(r"^\s+(\S.*?)\s+REG_SZ\s+(.*)$", line)
        if match:
            values[match.group(1)] = match.group(2)
    return values


def wait_for_key_removal(wine: Wine, key: str) -> bool:
    """An uninstall hands over to a temporary copy and returns at once; the
    copy removes the key when it has finished."""
    deadline = time.monotonic() + UNINSTALL_WAIT_S
    while time.monotonic() < deadline:
        if registry_values(wine, key) is None:
            return True
        time.sleep(1)
    return False


def expand(wine: Wine, variable: str) -> str:
    """An environment variable of the prefix's user, as a Windows path."""
    return wine.run("cmd", "/c", "echo", f"%{variable}%").stdout.decode(errors="replace").strip()


def temp_folder(wine: Wine) -> Path:
    """The user's %TEMP% in the prefix, made if it is not there yet."""
    folder = Path(wine.unix_path(expand(wine, "TEMP")))
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def remove_error_log(wine: Wine, product: facts.Product) -> None:
    (temp_folder(wine) / product.error_log_name).unlink(missing_ok=True)


def unregister(wine: Wine, undo: list[list[str]]) -> None:
    for arguments in undo:
        wine.run("reg", "delete", *arguments, check=False)


class Checks:
    """Collects failures so that one run reports all of them."""

    def __init__(self):
        self.failures: list[str] = []

    def expect(self, condition: bool, text: str) -> bool:
        if not condition:
            self.failures.append(text)
            print("FAILED: " + text, flush=True)
        return condition

    def finish(self) -> int:
        if self.failures:
            print(f"{len(self.failures)} check(s) failed", flush=True)
            return 1
        print("all checks passed", flush=True)
        return 0


def user_path(wine: Wine, *parts: str) -> str:
    """A Windows path below the user's profile folder."""
    return "\\".join([expand(wine, "USERPROFILE"), *parts])


def clean_folder(wine: Wine, windows_folder: str) -> None:
    path = Path(wine.unix_path(windows_folder))
    if path.exists():
        shutil.rmtree(path)
    os.makedirs(path.parent, exist_ok=True)

#!/usr/bin/env python3
"""Writes the README's section for administrators from the same facts the
package manifest and the tests use.

    deployment_readme.py FACTS README.md           rewrites the section in place
    deployment_readme.py --check FACTS README.md   exit code 1 when it is out of date

FACTS is a build's product facts file (BUILD/facts/product_facts.json), which
holds the version of the project() call with the other product facts.
"""
from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import release_facts as facts  # noqa: E402

BEGIN = "<!-- Made by tools/deployment_readme.py from the build's product facts and tools/release_facts.py. -->"
END = "<!-- End of the section made by tools/deployment_readme.py. -->"

EXAMPLE_SETUP = "VidlarkSetup.exe"


def previous_setup_log_name(name: str) -> str:
    """Where the setup log goes at about 1 MB: "x.log" becomes "x.previous.log"."""
    return name.removesuffix(".log") + ".previous.log"
EXAMPLE_FOLDER = "C:\\Apps\\Vidlark"


def section(product: facts.Product) -> str:
    commands = facts.deployment_commands(product, EXAMPLE_SETUP, EXAMPLE_FOLDER)
    described = "\n".join(f"REM {title}\n{command}" for title, command in commands)
    codes = "\n".join(f"| {code} | {meaning} |" for code, meaning in facts.EXIT_CODES)
    build = facts.signed_build_commands(
        root=".", build="build-release", payload="/path/to/publish", certificate="/path/to/signer-chain.pem",
        key="/path/to/signer.key", timestamp_url="http://timestamp.example.com",
        installer_url=f"https://downloads.example.com/{product.setup_file_name}", ca="/path/to/root.pem")
    build_lines = "\n".join(" \\\n  ".join(_group(arguments)) for arguments in build)
    return f"""{BEGIN}
## Deploying to many machines

{product.setup_file_name} installs per user, without administrator rights, into
`{product.default_folder}` unless `--dir` names another folder. Run it as the user
whose installation it is: it refuses to run as the system account (LocalSystem, which
deployment tools use unless told otherwise), where it would install for nobody, and
exits with 1. These command lines run without a window or a question
(`{facts.PASSIVE_SWITCH}` shows the progress window instead, with no questions, and
closes it at the end; it cannot be combined with `{facts.SILENT_SWITCH}`):

```bat
{described}
```

A path with a blank goes in double quotes, as in `--dir "C:\\Apps\\Vid lark"`
(a closing backslash, `"C:\\Apps\\Vid lark\\"`, is accepted too).
Repair and uninstall use the copy of {product.setup_file_name} in the installation
folder. The uninstall hands over to a temporary copy of itself; a silent or passive
uninstall waits for that copy and returns the result of the whole uninstall: by the time it
exits with 0, nothing of the installation is left, its running `{product.setup_file_name}` included
(renamed into the copy's temporary folder, which the copy deletes once the caller has its
answer). When a program holds `{product.setup_file_name}` open without letting it be deleted, the
uninstall fails with 1 and keeps the entry, that program and both manifests, so that the
same command finishes it later. One setup run of a user goes at a
time: a second one waits for the first, up to a minute, and then ends with 1618. A wizard
holds the lock only from the moment the user starts its run until the run ends. An install over an existing installation
replaces it in place: a newer version is installed, and so upgraded, by its
own silent install command. An install into another folder moves the installation: once the
new one is complete, the earlier folder loses the files its installation owned, and whatever
else is there stays (a file that cannot be removed is a warning in the setup log). The .NET Desktop Runtime {product.required_runtime.split('.')[0]} (at least {product.required_runtime}) and the WebView2 runtime are
downloaded and installed when they are missing; the runtime's installer asks for
elevation, so deploy both runtimes first on machines where users are not administrators.

### Exit codes

| code | meaning |
|---|---|
{codes}

### Logs

Both are in the user's temporary folder (`%TEMP%`), or in the user's local application
data folder (`%LOCALAPPDATA%`) when `%TEMP%` names a folder that does not exist. Neither
is written through a link at its name.

- `{product.error_log_name}`: the message of the last failed silent or passive run (UTF-16LE).
- `{product.setup_log_name}`: every run's steps and warnings, appended (UTF-8). At about 1 MB it
  is moved to `{previous_setup_log_name(product.setup_log_name)}`, replacing the one before.

`--log PATH` sends the setup log of that run to another file, as package managers ask
(`{facts.LOG_SWITCH}` in the package manifest): the same lines, appended, under the same
rules (a file at its name that is a link is never written through; at about 1 MB `x.log` is
moved to `x.previous.log`). An uninstall's temporary copy writes to it too. When the file
cannot be opened (its folder is missing, or it is a folder or a link) the run changes nothing
and fails with 1, saying so in the error log.

### Detection rule

Installed when the key `{product.uninstall_key}` exists; its `DisplayVersion` is
the installed version (`{product.version}` for this build), `InstallLocation` the
folder, and `QuietUninstallString` the silent uninstall command. The package manifest
names the key as its product code `{product.registry_name}`.

### Package manifest

Every build writes the package manager's manifest (format {facts.MANIFEST_VERSION},
package `{product.package_identifier}`) to `build/package-manifest/`: version,
default locale and installer, with the SHA-256 of the `VidlarkSetup.exe` beside it.
Its installer address is the build setting `VIDLARK_INSTALLER_URL`; without it the
manifest names a placeholder on `placeholder.invalid`.

### A signed release with the real application

With a code-signing certificate (PEM, with its chain) and its key (PEM, no passphrase)
the build signs `VidlarkSetup.exe` with `osslsigncode` (SHA-256) after the payload
is in it, and the manifest gets the signed file's digest. The time-stamping server
is optional (`VIDLARK_SIGN_TIMESTAMP_URL`); leave it out on a machine without internet.

```sh
{build_lines}
```

The last command checks the signature and its chain up to your root. The signature
covers every byte of the file except the PE checksum field and the padding after the
signature itself; a change there shows only as the warning `invalid PE checksum`, so
treat that warning as a failure too.
{END}"""


def _group(arguments: list[str]) -> list[str]:
    """The command and its plain words on one line, each setting on its own."""
    plain = [a for a in arguments if not a.startswith("-D")]
    return [" ".join(plain)] + [a for a in arguments if a.startswith("-D")]


def apply(readme: str, product: facts.Product) -> str:
    start, end = readme.find(BEGIN), readme.find(END)
    if start < 0 or end < start:
        raise SystemExit("the README has no section markers")
    return readme[:start] + section(product) + readme[end + len(END):]


def main(argv: list[str]) -> int:
    check = "--check" in argv
    arguments = [a for a in argv[1:] if a != "--check"]
    if len(arguments) != 2:
        sys.exit(__doc__)
    facts_path, path = Path(arguments[0]), Path(arguments[1])
    readme = path.read_text(encoding="utf-8")
    updated = apply(readme, facts.read_product(facts_path))
    if check:
        if updated != readme:
            print(f"{path}: the deployment section is out of date; run tools/deployment_readme.py {facts_path} {path}")
            return 1
        return 0
    path.write_text(updated, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

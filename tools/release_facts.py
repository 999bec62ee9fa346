"""What deployment tools are told about the setup program, in one place.

The product's names and version come from the facts file that the build
makes (BUILD/facts/product_facts.json: product_facts.json with the version
of the project() call added), the same facts that the program is built
from, so that the package manifest, the README's deployment section and the
tests that run its commands cannot drift from what the program writes into
the registry.
"""
from __future__ import annotations

import json
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Not among the program's constants: only the manifest and the README say them.
LICENSE = "Proprietary"
SHORT_DESCRIPTION = "The Vidlark desktop application and its browser extension, which finds videos and media cards on web pages."
LOCALE = "en-US"
MANIFEST_VERSION = "1.10.0"
PLACEHOLDER_INSTALLER_URL = "https://placeholder.invalid/set-VIDLARK_INSTALLER_URL-when-configuring/VidlarkSetup.exe"

# The vendors' own package identifiers of the two prerequisites.
RUNTIME_PACKAGE = "Microsoft.DotNet.DesktopRuntime.10"
WEBVIEW_PACKAGE = "Microsoft.EdgeWebView2Runtime"

# Every code the program returns, and what it means.
EXIT_CODES = [
    (0, "The run succeeded: installed, repaired or uninstalled."),
    (1, "The run failed, or the command line was malformed. A failed silent or passive run wrote its message "
        "to the error log; a malformed command line is reported in a message box instead, even with --silent."),
    (1618, "Another setup run of this user kept going for the whole minute this one waited for it; nothing was "
           "changed. Run it again later."),
    (1638, "A newer version is already installed, in that folder or in the one the Add/Remove Programs entry "
           "names; nothing was changed. Uninstall it first to install this older one. The same version again "
           "is a repair."),
]
FAILURE_CODE = 1
# What the package manager is told of a failure code; contactSupport for the others.
RETURN_RESPONSES = {1618: "installInProgress", 1638: "downgrade"}

# Switches as the package manager passes them.
SILENT_SWITCH = "--silent"
PASSIVE_SWITCH = "--passive"
INSTALL_LOCATION_SWITCH = '--dir "<INSTALLPATH>"'
REPAIR_SWITCH = "--repair"
LOG_SWITCH = '--log "<LOGPATH>"'


@dataclass(frozen=True)
class Product:
    display_name: str
    registry_name: str
    version: str
    publisher: str
    setup_file_name: str
    executable_name: str
    manifest_prefix: str
    error_log_name: str
    setup_log_name: str
    required_runtime: str

    @property
    def package_identifier(self) -> str:
        return f"{self.publisher}.{self.registry_name}"

    @property
    def uninstall_key(self) -> str:
        return "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + self.registry_name

    @property
    def default_folder(self) -> str:
        return "%LOCALAPPDATA%\\" + self.registry_name


def facts_file(build: Path) -> Path:
    """Where a build folder keeps its facts."""
    return Path(build) / "facts" / "product_facts.json"


def read_product(path: Path) -> Product:
    """The current product as a build's facts file describes it."""
    facts = json.loads(Path(path).read_text(encoding="utf-8"))
    current, setup = facts["current"], facts["setup"]
    return Product(
        display_name=current["displayName"],
        registry_name=current["registryName"],
        version=facts["version"],
        publisher=current["publisher"],
        setup_file_name=current["setupFileName"],
        executable_name=current["executableName"],
        manifest_prefix=current["manifestPrefix"],
        error_log_name=setup["errorLogName"],
        setup_log_name=setup["setupLogName"],
        required_runtime=facts["requiredRuntimeVersion"],
    )


def quote_argument(text: str) -> str:
    """Quoted as the program quotes the paths of its registered commands."""
    return f'"{text}"' if any(c in text for c in ' \t\n\v"') else text


def deployment_commands(product: Product, setup: str, folder: str) -> list[tuple[str, str]]:
    """The command lines an administrator runs, for the program at `setup`
    and the installation folder `folder` (Windows paths)."""
    program, installed = quote_argument(setup), quote_argument(f"{folder}\\{product.setup_file_name}")
    target = quote_argument(folder)
    return [
        ("Install into the default folder", f"{program} {SILENT_SWITCH}"),
        ("Install into a folder of your choice", f"{program} {SILENT_SWITCH} --dir {target}"),
        ("Repair an installation", f"{installed} --repair --dir {target} {SILENT_SWITCH}"),
        ("Uninstall", f"{installed} --uninstall --dir {target} {SILENT_SWITCH}"),
        ("Install with a progress window and no questions", f"{program} {PASSIVE_SWITCH} --dir {target}"),
    ]


def signed_build_commands(root: str, build: str, payload: str, certificate: str, key: str,
                          timestamp_url: str | None, installer_url: str, ca: str) -> list[list[str]]:
    """The release build, as argument vectors."""
    # The release preset carries the toolchain and leaves the tests out.
    configure = ["cmake", "--preset", "release", "-S", root, "-B", build, f"-DVIDLARK_PAYLOAD_DIR={payload}",
                 f"-DVIDLARK_SIGN_CERTIFICATE={certificate}", f"-DVIDLARK_SIGN_KEY={key}"]
    if timestamp_url is not None:
        configure.append(f"-DVIDLARK_SIGN_TIMESTAMP_URL={timestamp_url}")
    configure.append(f"-DVIDLARK_INSTALLER_URL={installer_url}")
    return [
        configure,
        ["cmake", "--build", build],
        ["osslsigncode", "verify", "-CAfile", ca, "-in", f"{build}/VidlarkSetup.exe"],
    ]

#include "install/uninstall_flow.h"

#include "bootstrap/errors.h"
#include "bootstrap/path_compare.h"
#include "bootstrap/setup_log.h"
#include "bootstrap/text_conversion.h"
#include "install/native_hosts.h"
#include "install/process_stop.h"
#include "install/product_identity.h"
#include "install/registry_access.h"
#include "install/shortcuts.h"
#include "install/uninstall_entry.h"
#include "payload/manifests.h"
#include "payload/owned_removal.h"

#include <windows.h>

#include <filesystem>

namespace vidlark {

namespace {

// Owned-file removal deletes the files manifest and then the marker; an
// uninstall stopped between the two leaves a marker that no later removal
// would touch, since without the list it removes nothing. It goes here, once
// everything else is done, and only when it names this product: then the
// next run ends where an uninterrupted one would have.
void RemoveMarkerLeftAlone(const std::wstring& installFolder)
{
    const ProductIdentity& product = CurrentProduct();
    const std::wstring marker = InstallManifestPath(installFolder, product.manifestPrefix);
    if (!PathExists(marker) || PathExists(FilesManifestPath(installFolder, product.manifestPrefix))) {
        return;
    }
    // A marker that cannot be opened or read as this product's is not touched.
    bool ours = false;
    try {
        ours = ManifestProduct(ReadJsonFile(marker)) == WideToUtf8(product.displayName);
    } catch (const BootstrapException&) {
    } catch (const nlohmann::json::exception&) {
    }
    if (ours) {
        std::filesystem::remove(marker);
    }
}

}  // namespace

void RunUninstallFlow(const std::wstring& installFolder)
{
    const ProductIdentity& product = CurrentProduct();
    // The marker goes with the owned files, before the registrations: an
    // uninstall stopped in between is still recognised, by the entry that
    // records this folder, so that running it again finishes the job.
    if (!PathExists(InstallManifestPath(installFolder, product.manifestPrefix)) &&
        !SameFolderText(ReadRegistryString(HKEY_CURRENT_USER, UninstallEntryKey(), L"InstallLocation"),
                        installFolder)) {
        throw BootstrapException(L"Vidlark installation marker not found.");
    }
    LoggedSteps steps;
    steps.Begin(L"Stopping running copies of the application");
    StopRunningApplications(installFolder);
    steps.Begin(L"Removing the installed files");
    // A file that cannot be removed stops here, before any registration goes,
    // so that running the uninstall again finds everything it needs.
    RemoveOwnedFiles(installFolder, product.manifestPrefix, WideToUtf8(product.displayName));
    steps.Begin(L"Removing the registrations and shortcuts");
    UnregisterNativeHosts(installFolder);
    RemoveShortcut(DesktopShortcutPath(product.shortcutFileName));
    RemoveShortcut(StartMenuShortcutPath(product.displayName, product.shortcutFileName));
    RemoveMarkerLeftAlone(installFolder);
    // The entry goes last: while it records this folder, a run stopped or
    // failed after the marker went can be run again and finish.
    RegDeleteTreeW(HKEY_CURRENT_USER, UninstallEntryKey().c_str());
}

}  // namespace vidlark

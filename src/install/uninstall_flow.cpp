#include "install/uninstall_flow.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "install/interrupted_marker.h"
#include "install/native_hosts.h"
#include "install/process_stop.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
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
        // An install stopped while writing its first files manifest leaves
        // the marker and that manifest's partial copy.
        RemoveOwnedEntry(PartialManifestPath(FilesManifestPath(installFolder, product.manifestPrefix)));
        RemoveOwnedEntry(PartialManifestPath(marker));
        std::filesystem::remove(marker);
    }
}

bool EntryRecordsFolder(const std::wstring& installFolder)
{
    return SameFolderText(ReadRegistryString(HKEY_CURRENT_USER, UninstallEntryKey(), L"InstallLocation"),
                          installFolder);
}

// The shortcuts have fixed names, so those of an installation made later in
// another folder lie in the same place; only a link into this folder goes.
void RemoveShortcutInto(const std::wstring& linkPath, const std::wstring& installFolder)
{
    if (IsDirectlyInFolder(ShortcutTarget(linkPath), installFolder)) {
        RemoveShortcut(linkPath);
    }
}

// One pass over the installation; `keptFile` (empty: none) is the image of
// the waiting first process, which stays together with both manifests.
void RemoveInstallation(const std::wstring& installFolder, uint32_t sparedProcessId, const std::wstring& keptFile)
{
    const ProductIdentity& product = CurrentProduct();
    FinishInterruptedMarker(installFolder, product);
    // The marker goes with the owned files, before the registrations: an
    // uninstall stopped in between is still recognised, by the entry that
    // records this folder, so that running it again finishes the job. A files
    // manifest without the marker is no such run: removing the registrations
    // then would leave every listed file behind with nothing that owns it.
    if (!PathExists(InstallManifestPath(installFolder, product.manifestPrefix)) &&
        (PathExists(FilesManifestPath(installFolder, product.manifestPrefix)) || !EntryRecordsFolder(installFolder))) {
        throw BootstrapException(L"Vidlark installation marker not found.");
    }
    LoggedSteps steps;
    steps.Begin(L"Stopping running copies of the application");
    StopRunningApplications(installFolder, sparedProcessId);
    steps.Begin(L"Removing the installed files");
    // A file that cannot be removed stops here, before any registration goes,
    // so that running the uninstall again finds everything it needs.
    RemoveOwnedFilesExcept(installFolder, product.manifestPrefix, WideToUtf8(product.displayName),
                           keptFile);
    steps.Begin(L"Removing the registrations and shortcuts");
    UnregisterNativeHosts(installFolder);
    RemoveShortcutInto(DesktopShortcutPath(product.shortcutFileName), installFolder);
    RemoveShortcutInto(StartMenuShortcutPath(product.displayName, product.shortcutFileName), installFolder);
    RemoveMarkerLeftAlone(installFolder);
    // The entry goes last: while it records this folder, a run stopped or
    // failed after the marker went can be run again and finish. An entry that
    // records another folder belongs to a later installation there.
    if (EntryRecordsFolder(installFolder)) {
        DeleteRegistryTree(UninstallEntryKey());
    }
}

}  // namespace

void RunUninstallFlow(const std::wstring& installFolder, uint32_t sparedProcessId, const WaitingFirstProcess& waiting)
{
    if (waiting.id == 0) {
        RemoveInstallation(installFolder, sparedProcessId, {});
        return;
    }
    RemoveInstallation(installFolder, sparedProcessId, ProcessImagePath(waiting.id));
    waiting.tellOutcome(0);
    WaitForProcessEnd(waiting.id, WaitPidTimeoutMs);
    if (!PathExists(InstallManifestPath(installFolder, CurrentProduct().manifestPrefix))) {
        return;  // nothing was held back
    }
    RemoveInstallation(installFolder, sparedProcessId, {});
}

}  // namespace vidlark

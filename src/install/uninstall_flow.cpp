#include "install/uninstall_flow.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "install/installation_manifests.h"
#include "install/interrupted_marker.h"
#include "install/native_hosts.h"
#include "install/owned_removal.h"
#include "install/process_stop.h"
#include "install/shortcuts.h"
#include "install/uninstall_entry.h"

#include <windows.h>

#include <filesystem>
#include <optional>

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
        RemoveOwnedEntry(marker);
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

// Where the waiting first process's image went, so that it can be put back
// or deleted once that process has ended.
struct ReleasedImage {
    std::wstring installedPath;
    std::wstring releasedPath;
    bool inInstallFolder = false;  // on another volume than the job's folder
};

// A running image cannot be deleted, but it can be renamed on its volume:
// the job's temporary folder takes it (that folder goes when the job ends),
// or, on another volume, a name of the job's own beside it. A program that
// holds the file without sharing deletion keeps it here, and the uninstall
// fails with nothing it needs gone.
ReleasedImage ReleaseImage(const std::wstring& image, const std::wstring& installFolder, const std::wstring& jobFolder)
{
    const std::wstring name = std::filesystem::path(image).filename().wstring();
    ReleasedImage released{image, JoinPath(jobFolder, name), false};
    if (MoveFileExW(image.c_str(), released.releasedPath.c_str(), /* dwFlags */ 0)) {
        return released;
    }
    if (GetLastError() == ERROR_NOT_SAME_DEVICE) {
        released.releasedPath =
            JoinPath(installFolder, L"." + name + L"." + std::to_wstring(GetCurrentProcessId()) + L".removing");
        released.inInstallFolder = true;
        if (MoveFileExW(image.c_str(), released.releasedPath.c_str(), /* dwFlags */ 0)) {
            return released;
        }
    }
    ThrowLastError(L"Could not remove " + image);
}

void RestoreImage(const ReleasedImage& released)
{
    if (!MoveFileExW(released.releasedPath.c_str(), released.installedPath.c_str(), /* dwFlags */ 0)) {
        LogSetupWarning(L"Could not put " + released.installedPath + L" back: " + WindowsErrorText(GetLastError()));
    }
}

// One pass over the installation. The image of a waiting first process, when
// the installation owns it, stays with both manifests until everything else
// is gone; it is then renamed out of the folder, and the manifests follow.
// Until then, a failure leaves the installation as a rerun of the uninstall
// needs it: the entry, the setup program it runs and the manifests.
std::optional<ReleasedImage> RemoveInstallation(const std::wstring& installFolder, uint32_t sparedProcessId,
                                                const WaitingFirstProcess& waiting)
{
    const ProductIdentity& product = CurrentProduct();
    FinishInterruptedMarker(installFolder, product);
    const std::wstring marker = InstallManifestPath(installFolder, product.manifestPrefix);
    const std::wstring filesManifest = FilesManifestPath(installFolder, product.manifestPrefix);
    // The marker goes with the owned files, before the entry: an uninstall
    // stopped in between is still recognised, by the entry that records this
    // folder, so that running it again finishes the job. A files manifest
    // without the marker is no such run: removing the registrations then
    // would leave every listed file behind with nothing that owns it.
    if (!PathExists(marker) && (PathExists(filesManifest) || !EntryRecordsFolder(installFolder))) {
        throw BootstrapException(L"Vidlark installation marker not found.");
    }
    LoggedSteps steps;
    steps.Begin(L"Stopping running copies of the application");
    StopRunningApplications(installFolder, sparedProcessId);
    steps.Begin(L"Removing the installed files");
    const std::wstring image = waiting.id != 0 ? ProcessImagePath(waiting.id) : std::wstring();
    // A file that cannot be removed stops here, before any registration goes,
    // so that running the uninstall again finds everything it needs.
    RemoveOwnedFilesExcept(installFolder, product.manifestPrefix, WideToUtf8(product.displayName), image);
    // Both manifests are still there only when the image was owned and kept.
    const bool imageKept = !image.empty() && PathExists(filesManifest);
    steps.Begin(L"Removing the registrations and shortcuts");
    UnregisterNativeHosts(installFolder);
    RemoveShortcutInto(DesktopShortcutPath(product.shortcutFileName), installFolder);
    RemoveShortcutInto(StartMenuShortcutPath(product.displayName, product.shortcutFileName), installFolder);
    std::optional<ReleasedImage> released;
    if (imageKept) {
        steps.Begin(L"Removing the setup program that started the uninstall");
        released = ReleaseImage(image, installFolder, waiting.jobFolder);
        try {
            RemoveOwnedFilesExcept(installFolder, product.manifestPrefix, WideToUtf8(product.displayName), {});
        } catch (...) {
            // While the manifests list it, the entry's command must still find it.
            if (PathExists(filesManifest)) {
                RestoreImage(*released);
            }
            throw;
        }
    }
    RemoveMarkerLeftAlone(installFolder);
    // The entry goes last: while it records this folder, a run stopped or
    // failed after the marker went can be run again and finish. An entry that
    // records another folder belongs to a later installation there.
    if (EntryRecordsFolder(installFolder)) {
        DeleteRegistryTree(UninstallEntryKey());
    }
    return released;
}

}  // namespace

void RunUninstallFlow(const std::wstring& installFolder, uint32_t sparedProcessId, const WaitingFirstProcess& waiting)
{
    const std::optional<ReleasedImage> released = RemoveInstallation(installFolder, sparedProcessId, waiting);
    if (waiting.id == 0) {
        return;
    }
    // Everything is done: the first process reports it and ends, and only
    // then can its image, renamed away, be deleted.
    waiting.tellOutcome(0);
    WaitForProcessEnd(waiting.id, WaitPidTimeoutMs);
    if (released && released->inInstallFolder && !DeleteFileW(released->releasedPath.c_str())) {
        LogSetupWarning(L"Could not remove " + released->releasedPath + L": " + WindowsErrorText(GetLastError()));
    }
}

}  // namespace vidlark

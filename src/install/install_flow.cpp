#include "install/install_flow.h"

#include "base/errors.h"
#include "base/name_replacement.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "install/downgrade_check.h"
#include "install/install_ownership.h"
#include "install/installation_manifests.h"
#include "install/interrupted_marker.h"
#include "install/legacy_cleanup.h"
#include "install/moved_installation.h"
#include "install/native_hosts.h"
#include "install/process_stop.h"
#include "install/shortcuts.h"
#include "install/space_check.h"
#include "install/uninstall_entry.h"
#include "migration/legacy_migration.h"
#include "payload/payload_archive.h"
#include "payload/safe_path.h"
#include "prereq/version_resource.h"
#include "prereq/webview.h"

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <system_error>

namespace vidlark {

namespace {

void CheckPayloadProduct(const std::wstring& stagingFolder)
{
    const ProductIdentity& product = CurrentProduct();
    if (ReadVersionString(JoinPath(stagingFolder, product.executableName), L"ProductName") != product.displayName) {
        throw BootstrapException(L"Payload product mismatch.");
    }
}

// The payload is read where the setup program's image holds it, and each of
// its files is written once, straight into the installation folder when the
// copy step comes. Before that, the whole directory is checked (every path,
// size and place) and the executable alone is written into the staging
// folder, for the product check: nothing outside the temporary folder
// changes before the checks of the run.
PayloadArchive StagePayload(const std::wstring& stagingFolder)
{
    PayloadArchive payload = ReadPayloadArchive(EmbeddedPayloadArchive());
    std::filesystem::create_directories(stagingFolder);
    const std::string executable = WideToUtf8(CurrentProduct().executableName);
    PayloadTargets staged(stagingFolder, PayloadTargets::RunsOwnFolder{});
    BlockDecoder decoder;
    // No two entries name one file: the one that names the executable is
    // the file the installation gets.
    for (size_t index = 0; index < payload.entries.size(); ++index) {
        if (SameOwnedFile(payload.entries[index].relativePath, executable)) {
            WritePayloadEntry(payload, index, staged.Prepare(payload.entries[index].relativePath).path, decoder);
        }
    }
    return payload;
}

// The link rules guard every target, so a folder link planted in the
// installation folder stops the copy instead of letting it write wherever
// the link points; each file is written as a new one under its name, so a
// link to a file or a second name of one there loses the name and keeps its
// data. Every target is prepared first, in archive order; the blocks, no two
// files of which name the same file, are then decoded and written side by
// side.
void WritePayloadFiles(const PayloadArchive& payload, const std::wstring& installFolder)
{
    PayloadTargets installed(installFolder);
    std::vector<std::wstring> targets;
    targets.reserve(payload.entries.size());
    for (const PayloadEntry& entry : payload.entries) {
        targets.push_back(installed.Prepare(entry.relativePath).path);
    }
    WritePayloadBlocks(payload, targets);
}

// The name is taken from whatever had it first, and the copy makes a new
// file: copying over it would write through a link or a second name there.
// (std::filesystem::copy_file cannot replace a file under mingw: without file
// identity every existing target counts as the source itself.)
void CopyFileReplacing(const std::wstring& source, const std::wstring& target)
{
    RemoveFileNameOrThrow(target);
    if (!CopyFileW(source.c_str(), target.c_str(), /* bFailIfExists */ TRUE)) {
        throw std::filesystem::filesystem_error(
            "cannot copy file", std::filesystem::path(source), std::filesystem::path(target),
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
}

void CopySetupProgram(const std::wstring& setupPath, const std::wstring& installFolder)
{
    const std::wstring target = JoinPath(installFolder, CurrentProduct().setupFileName);
    const std::wstring running = FullPathName(setupPath);
    // A repair runs from the installation folder: a running image cannot be
    // overwritten, and it already is the file the copy would write.
    if (!SamePathText(running, target)) {
        CopyFileReplacing(running, target);
    }
}

// Written beside, as a new file, and renamed into place: a run stopped while
// writing leaves the earlier manifest whole, not a torn one that every later
// install and uninstall would refuse to read. The rename replaces the name
// itself, never a file that a link at it leads to; a read-only manifest of
// its own name loses the flag first, since Windows refuses to rename over it.
void WriteOwnedJson(const std::wstring& path, const nlohmann::json& value)
{
    const std::wstring partial = PartialManifestPath(path);
    WriteJsonFile(partial, value);
    ClearReadOnlyOfOwnName(path);
    if (!MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        RemoveFileName(partial);
        ThrowLoggedWindowsError(L"Could not write " + path, error);
    }
}

void CreateShortcuts(const Options& options, const std::wstring& installFolder)
{
    const ProductIdentity& product = CurrentProduct();
    const std::wstring target = JoinPath(installFolder, product.executableName);
    if (options.desktopShortcut) {
        CreateShortcut(DesktopShortcutPath(product.shortcutFileName), target);
    }
    if (options.startMenuShortcut) {
        CreateShortcut(StartMenuShortcutPath(product.displayName, product.shortcutFileName), target);
    }
}

void LaunchApplication(const std::wstring& installFolder)
{
    const std::wstring executable = JoinPath(installFolder, CurrentProduct().executableName);
    ShellExecuteW(/* hwnd */ nullptr, L"open", executable.c_str(), /* lpParameters */ nullptr, installFolder.c_str(),
                  SW_SHOWNORMAL);
}

}  // namespace

std::vector<std::string> PlannedOwnedFiles(const std::vector<PayloadEntry>& payload)
{
    const ProductIdentity& product = CurrentProduct();
    std::vector<std::string> owned;
    owned.reserve(payload.size() + 1 + product.hostNames.size());
    for (const PayloadEntry& entry : payload) {
        owned.push_back(entry.relativePath);
    }
    owned.push_back(WideToUtf8(product.setupFileName));
    for (const std::wstring& hostName : product.hostNames) {
        owned.push_back(WideToUtf8(hostName + L".json"));
    }
    return owned;
}

void RunInstallFlow(const Options& options, const std::wstring& installFolder, const std::wstring& tempFolder,
                    const ProgressCallback& progress)
{
    const ProductIdentity& product = CurrentProduct();
    const std::wstring stagingFolder = JoinPath(tempFolder, StagingFolderName);
    // Before this run records its own folder in the entry.
    const std::wstring recordedFolder = RecordedInstallFolder();

    LoggedSteps steps;
    steps.Begin(L"Extracting the payload");
    const PayloadArchive payload = StagePayload(stagingFolder);
    steps.Begin(L"Checking the payload's product");
    CheckPayloadProduct(stagingFolder);
    steps.Begin(L"Checking what the installation folder holds");
    // The folder may not exist yet, and then no entry's check reads it: a
    // link on its way would only show after the marker went through it.
    RefuseLinkedFolder(installFolder);
    // An older version over a newer one, here or where the entry points,
    // would take the newer one's files and entry away.
    RefuseDowngrade(installFolder, recordedFolder, options.language);
    const std::vector<std::string> ownedFiles = PlannedOwnedFiles(payload.entries);
    // Files of the same names that the installation already there does not
    // own are the user's: refused before anything on the machine changes.
    FinishInterruptedMarker(installFolder, product);
    const EarlierInstallation earlier = ReadEarlierInstallation(installFolder, product);
    RefuseForeignFiles(installFolder, product, earlier, ownedFiles);
    steps.Begin(L"Checking the free space");
    // A full disk found by a failing write would leave half an installation.
    RefuseWithoutSpace(installFolder, payload.entries, options.setupPath, options.language);

    steps.Begin(L"Making sure of the WebView2 runtime");
    EnsureWebView(tempFolder, progress);
    steps.Begin(L"Stopping running copies of the application");
    StopRunningApplications(installFolder, options.waitPid);
    steps.Begin(L"Carrying over the legacy product's data");
    MigrateLegacyData();
    if (progress) {
        progress(91, options.language == L"ru" ? L"Устанавливаю Vidlark..." : L"Installing Vidlark...");
    }

    steps.Begin(L"Copying the application files");
    std::filesystem::create_directories(installFolder);
    // Everything is owned before it is written: the marker first, since an
    // uninstall acts on a files manifest only beside it, then every file the
    // earlier or this installation owns. A run stopped anywhere after this
    // leaves nothing that an uninstall or the next install would not claim.
    const std::wstring filesManifest = FilesManifestPath(installFolder, product.manifestPrefix);
    WriteOwnedJson(InstallManifestPath(installFolder, product.manifestPrefix), MakeInstallManifest(product));
    WriteOwnedJson(filesManifest, OwnedWhileInstalling(earlier.ownedFiles, ownedFiles));

    WritePayloadFiles(payload, installFolder);
    CopySetupProgram(options.setupPath, installFolder);
    steps.Begin(L"Registering the browser hosts");
    std::vector<std::string> hostManifests;  // already in the planned list
    RegisterNativeHosts(installFolder, hostManifests);

    steps.Begin(L"Removing what the earlier version alone owned");
    // Gone before the list stops naming them, so that a run stopped in
    // between still leaves them to the uninstall.
    RemoveNoLongerOwned(installFolder, product, earlier.ownedFiles, ownedFiles);
    WriteOwnedJson(filesManifest, ownedFiles);
    steps.Begin(L"Writing the Add/Remove Programs entry");
    WriteUninstallEntry(installFolder, payload.entries);
    steps.Begin(L"Creating the shortcuts");
    CreateShortcuts(options, installFolder);

    steps.Begin(L"Removing the legacy product");
    CleanUpLegacyProduct(installFolder, options.waitPid);
    // Left where it was, an earlier installation elsewhere would keep its
    // files with nothing that points at them any more.
    RemoveInstallationMovedFrom(recordedFolder, installFolder, options.waitPid);
    if (options.launch) {
        steps.Begin(L"Starting the application");
        LaunchApplication(installFolder);
    }
}

}  // namespace vidlark

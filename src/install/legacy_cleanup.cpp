#include "install/legacy_cleanup.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
#include "base/setup_log.h"
#include "base/shell_folder.h"
#include "base/text_conversion.h"
#include "install/install_location.h"
#include "install/installation_manifests.h"
#include "install/owned_removal.h"
#include "install/process_stop.h"
#include "install/shortcuts.h"

#include <shlobj.h>
#include <windows.h>

#include <exception>

namespace vidlark {

std::wstring LegacyProductFolder()
{
    const ProductIdentity& legacy = LegacyProduct();
    const std::wstring recorded =
        ReadRegistryString(HKEY_CURRENT_USER, UninstallKeyPath + legacy.registryName, L"InstallLocation");
    if (!recorded.empty()) {
        return recorded;
    }
    return JoinPath(GetShellFolderPath(CSIDL_LOCAL_APPDATA), legacy.registryName);
}

bool IsLegacyProductPresent(const std::wstring& legacyFolder, const std::wstring& installFolder)
{
    const ProductIdentity& legacy = LegacyProduct();
    // Without the separator trim a legacy record of "C:\Apps\Vidlark\" would
    // not be recognised as the installation folder "C:\Apps\Vidlark".
    return !SameFolderText(legacyFolder, installFolder) &&
           !PathExists(InstallManifestPath(legacyFolder, CurrentProduct().manifestPrefix)) &&
           PathExists(InstallManifestPath(legacyFolder, legacy.manifestPrefix)) &&
           PathExists(FilesManifestPath(legacyFolder, legacy.manifestPrefix));
}

namespace {

// The description of whatever a step threw, for the setup log.
template <typename Step>
std::wstring FailureOf(Step step)
{
    try {
        step();
    } catch (const BootstrapException& failure) {
        return failure.Message().empty() ? L"failed" : failure.Message();
    } catch (const std::exception& failure) {
        return Utf8ToWideReplacing(failure.what());
    }
    return {};
}

template <typename LinkPath>
void RemoveLegacyShortcut(LinkPath linkPath)
{
    std::wstring link;
    const std::wstring failure = FailureOf([&] {
        link = linkPath();
        RemoveShortcut(link);
    });
    if (!failure.empty()) {
        LogSetupWarning(L"The legacy shortcut " + link + L" was left: " + failure);
    }
}

}  // namespace

void CleanUpLegacyProduct(const std::wstring& installFolder, uint32_t sparedProcessId)
{
    const ProductIdentity& legacy = LegacyProduct();
    // By now the new installation is complete: whatever the legacy product's
    // state, it must not turn the run into a failure that every retry repeats.
    std::wstring legacyFolder;
    const std::wstring failure = FailureOf([&] {
        legacyFolder = LegacyProductFolder();
        if (IsLegacyProductPresent(legacyFolder, installFolder)) {
            StopRunningApplications(legacyFolder, sparedProcessId);
            RemoveOwnedFiles(legacyFolder, legacy.manifestPrefix, WideToUtf8(legacy.displayName));
        }
    });
    if (!failure.empty()) {
        // Its Add/Remove Programs entry and shortcuts stay with it: the entry
        // still uninstalls it and tells the next run where it lies, and the
        // shortcuts still start it. Removed, they would orphan a product that
        // is still there.
        LogSetupWarning(L"The legacy product in " + (legacyFolder.empty() ? L"its folder" : legacyFolder) +
                        L" could not be removed and was left, with its Add/Remove Programs entry and shortcuts: " +
                        failure);
        return;
    }
    DeleteRegistryTree(UninstallKeyPath + legacy.registryName);
    RemoveLegacyShortcut([&] { return DesktopShortcutPath(legacy.shortcutFileName); });
    RemoveLegacyShortcut([&] { return StartMenuShortcutPath(legacy.displayName, legacy.shortcutFileName); });
}

}  // namespace vidlark

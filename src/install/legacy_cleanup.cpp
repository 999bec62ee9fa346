#include "install/legacy_cleanup.h"

#include "bootstrap/path_compare.h"
#include "bootstrap/path_text.h"
#include "bootstrap/text_conversion.h"
#include "install/install_location.h"
#include "install/process_stop.h"
#include "install/product_identity.h"
#include "install/registry_access.h"
#include "install/shortcuts.h"
#include "payload/manifests.h"
#include "payload/owned_removal.h"

#include <shlobj.h>
#include <windows.h>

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

void CleanUpLegacyProduct(const std::wstring& installFolder)
{
    const ProductIdentity& legacy = LegacyProduct();
    const std::wstring legacyFolder = LegacyProductFolder();
    if (IsLegacyProductPresent(legacyFolder, installFolder)) {
        StopRunningApplications(legacyFolder);
        RemoveOwnedFiles(legacyFolder, legacy.manifestPrefix, WideToUtf8(legacy.displayName));
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, (UninstallKeyPath + legacy.registryName).c_str());
    RemoveShortcut(DesktopShortcutPath(legacy.shortcutFileName));
    RemoveShortcut(StartMenuShortcutPath(legacy.displayName, legacy.shortcutFileName));
}

}  // namespace vidlark

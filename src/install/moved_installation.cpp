#include "install/moved_installation.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "install/install_ownership.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_flow.h"
#include "payload/manifests.h"

#include <windows.h>

#include <exception>

namespace vidlark {

std::wstring RecordedInstallFolder()
{
    return ReadRegistryString(HKEY_CURRENT_USER, UninstallEntryKey(), L"InstallLocation");
}

void RemoveInstallationMovedFrom(const std::wstring& earlierFolder, const std::wstring& installFolder,
                                 uint32_t sparedProcessId)
{
    if (earlierFolder.empty() || SameFolderText(earlierFolder, installFolder)) {
        return;
    }
    const ProductIdentity& product = CurrentProduct();
    const std::wstring leftAlone = L"The earlier installation in " + earlierFolder + L" was left in place: ";
    try {
        const std::wstring marker = InstallManifestPath(earlierFolder, product.manifestPrefix);
        if (!PathExists(marker)) {
            return;  // removed already, by hand or by its own uninstall
        }
        // Spelled differently (a short name, a link), the recorded folder can
        // be the new one, or hold it, or lie inside it: its owned files could
        // then be the new installation's.
        const std::wstring earlier = FinalPathName(earlierFolder);
        const std::wstring later = FinalPathName(installFolder);
        if (earlier.empty() || later.empty() || IsSameOrInsideFolder(earlier, later) ||
            IsSameOrInsideFolder(later, earlier)) {
            LogSetupWarning(leftAlone + L"it shares its folder with " + installFolder);
            return;
        }
        if (!ReadEarlierInstallation(earlierFolder, product).present) {
            return;
        }
        LogSetupLine(L"Removing the earlier installation in " + earlierFolder);
        // A setup program started from the earlier folder cannot remove its
        // own running image: that stops the removal with its error, and the
        // manifests stay for an uninstall of that folder.
        RunUninstallFlow(earlierFolder, sparedProcessId);
    } catch (const BootstrapException& failure) {
        LogSetupWarning(leftAlone + failure.Message());
    } catch (const std::exception& error) {
        LogSetupWarning(leftAlone + Utf8ToWideReplacing(error.what()));
    }
}

}  // namespace vidlark

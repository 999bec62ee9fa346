#include "install/uninstall_flow.h"

#include "bootstrap/errors.h"
#include "bootstrap/path_compare.h"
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

namespace vidlark {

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
    StopRunningApplications(std::wstring(WithoutTrailingSeparators(installFolder)));
    // A file that cannot be removed stops here, before any registration goes,
    // so that running the uninstall again finds everything it needs.
    RemoveOwnedFiles(installFolder, product.manifestPrefix, WideToUtf8(product.displayName));
    UnregisterNativeHosts(installFolder);
    RegDeleteTreeW(HKEY_CURRENT_USER, UninstallEntryKey().c_str());
    RemoveShortcut(DesktopShortcutPath(product.shortcutFileName));
    RemoveShortcut(StartMenuShortcutPath(product.displayName, product.shortcutFileName));
}

}  // namespace vidlark

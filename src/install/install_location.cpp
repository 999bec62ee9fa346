#include "install/install_location.h"

#include "base/errors.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
#include "base/path_text.h"
#include "base/shell_folder.h"

#include <shlobj.h>
#include <windows.h>

namespace vidlark {

std::wstring ResolveInstallDirectory(const Options& options)
{
    const ProductIdentity& product = CurrentProduct();
    const std::wstring recorded =
        ReadRegistryString(HKEY_CURRENT_USER, UninstallKeyPath + product.registryName, L"InstallLocation");

    std::wstring folder;
    if (!options.installDir.empty()) {
        folder = options.installDir;
    } else if (!recorded.empty()) {
        folder = recorded;
    } else {
        folder = JoinPath(GetShellFolderPath(CSIDL_LOCAL_APPDATA), product.registryName);
    }

    // Relative folders resolve against the process's current folder, drive-relative
    // ones against that drive's. The system's resolution also removes "." and
    // "..", runs of separators and forward slashes, and, unlike the standard
    // library's lexical rules, keeps the "\\server" of a network path.
    const std::wstring normal = FullPathName(folder);
    if (IsRoot(normal)) {
        throw BootstrapException(L"A drive root cannot be used for installation.");
    }
    return normal;
}

}  // namespace vidlark

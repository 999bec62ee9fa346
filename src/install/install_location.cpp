#include "install/install_location.h"

#include "bootstrap/errors.h"
#include "install/product_identity.h"
#include "install/registry_access.h"
#include "bootstrap/path_text.h"

#include <shlobj.h>
#include <windows.h>

#include <filesystem>

namespace vidlark {

std::wstring GetShellFolderPath(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(/* hwnd */ nullptr, csidl, /* hToken */ nullptr, SHGFP_TYPE_CURRENT, buffer))) {
        throw BootstrapException(L"Could not locate the Windows user directory.");
    }
    return buffer;
}

std::wstring ResolveInstallDirectory(const Options& options)
{
    const ProductIdentity& product = CurrentProduct();
    const std::wstring recorded =
        ReadRegistryString(HKEY_CURRENT_USER, UninstallKeyPath + product.registryName, L"InstallLocation");

    std::filesystem::path folder;
    if (!options.installDir.empty()) {
        folder = options.installDir;
    } else if (!recorded.empty()) {
        folder = recorded;
    } else {
        folder = std::filesystem::path(GetShellFolderPath(CSIDL_LOCAL_APPDATA)) / product.registryName;
    }

    // Relative folders resolve against the process's current folder, drive-relative
    // ones against that drive's.
    const std::filesystem::path normal = std::filesystem::path(FullPathName(folder.wstring())).lexically_normal();
    if (normal.compare(normal.root_path()) == 0) {
        throw BootstrapException(L"A drive root cannot be used for installation.");
    }
    return normal.wstring();
}

}  // namespace vidlark

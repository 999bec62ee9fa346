#include "install/install_location.h"

#include "bootstrap/errors.h"
#include "install/product_identity.h"
#include "install/registry_access.h"

#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace vidlark {

namespace {

// GetFullPathNameW: relative folders resolve against the process's current
// folder, drive-relative ones against that drive's.
std::filesystem::path FullPath(const std::wstring& folder)
{
    constexpr DWORD BufferLength = 32768;
    std::vector<wchar_t> buffer(BufferLength, L'\0');
    const DWORD length = GetFullPathNameW(folder.c_str(), BufferLength, buffer.data(), nullptr);
    if (length == 0 || length >= BufferLength) {
        const DWORD code = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        throw std::filesystem::filesystem_error("absolute", folder,
                                                std::error_code(static_cast<int>(code), std::system_category()));
    }
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

}  // namespace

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

    const std::filesystem::path normal = FullPath(folder.wstring()).lexically_normal();
    if (normal.compare(normal.root_path()) == 0) {
        throw BootstrapException(L"A drive root cannot be used for installation.");
    }
    return normal.wstring();
}

}  // namespace vidlark

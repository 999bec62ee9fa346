#include "install/install_location.h"

#include "base/errors.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
#include "base/path_text.h"
#include "base/shell_folder.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <string_view>

namespace vidlark {

namespace {

// The length of the element that starts at `position`: up to the next
// separator or the end.
size_t ElementEnd(std::wstring_view path, size_t position)
{
    while (position < path.size() && !IsPathSeparator(path[position])) {
        ++position;
    }
    return position;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() &&
           CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), /* bIgnoreCase */ TRUE) == CSTR_EQUAL;
}

// How many leading characters of a full path name its root: "C:",
// "\\server\share", "\\?\C:", "\\?\UNC\server\share" (and the same with
// "\\.\"). The standard library's path splits such roots wrongly here.
size_t RootLength(std::wstring_view path)
{
    size_t position = 0;
    bool network = false;
    if (path.size() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
        IsPathSeparator(path[3])) {
        position = 4;
        if (StartsWithIgnoringCase(path.substr(position), L"UNC") && path.size() > position + 3 &&
            IsPathSeparator(path[position + 3])) {
            position += 4;
            network = true;
        }
    } else if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        position = 2;
        network = true;
    }
    if (network) {
        const size_t serverEnd = ElementEnd(path, position);
        return serverEnd < path.size() ? ElementEnd(path, serverEnd + 1) : serverEnd;
    }
    if (path.size() >= position + 2 && path[position + 1] == L':') {
        return position + 2;
    }
    return position;
}

// True when nothing but separators follows the root.
bool IsRoot(std::wstring_view path)
{
    const std::wstring_view rest = path.substr(RootLength(path));
    return std::all_of(rest.begin(), rest.end(), IsPathSeparator);
}

}  // namespace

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

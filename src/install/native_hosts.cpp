/*
 * Registers the application as a native messaging host for Chrome and Edge under the current user,
 * and takes that registration back. Each host name gets one JSON manifest in the installation
 * folder, and one registry key per browser whose default value is that manifest's full path.
 * Unregistering touches only the registry, matching each stored path against the installation
 * folder; the manifests themselves are listed in ownedFiles for removal with the other owned
 * files.
 */
#include "install/native_hosts.h"

#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "install/installation_manifests.h"

#include <windows.h>

namespace vidlark {

namespace {

// A key with no value and no subkey: what a registration stopped between
// creating the key and setting its value leaves. It holds nothing for anyone.
bool IsEmptyKey(const std::wstring& key)
{
    UniqueRegistryKey opened;
    // A key that is missing or cannot be opened also gives false, so the caller then deletes
    // nothing.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, opened.Put()) != ERROR_SUCCESS) {
        return false;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    // A key without a default but with one other named value counts values == 1 and is not empty.
    return RegQueryInfoKeyW(opened.Get(), /* lpClass */ nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                            &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

}  // namespace

std::wstring HostManifestPath(const std::wstring& installFolder, const std::wstring& hostName)
{
    return JoinPath(installFolder, hostName + L".json");
}

std::wstring HostRegistryKey(const std::wstring& vendorKey, const std::wstring& hostName)
{
    return L"Software\\" + vendorKey + L"\\NativeMessagingHosts\\" + hostName;
}

nlohmann::json MakeHostManifest(const std::wstring& installFolder, const std::wstring& hostName)
{
    const ProductIdentity& product = CurrentProduct();
    return nlohmann::json{
        {"allowed_origins", nlohmann::json::array({WideToUtf8(product.extensionOrigin)})},
        {"description", WideToUtf8(product.displayName)},
        {"name", WideToUtf8(hostName)},
        {"path", WideToUtf8(JoinPath(installFolder, product.executableName))},
        {"type", "stdio"},
    };
}

void RegisterNativeHosts(const std::wstring& installFolder, std::vector<std::string>& ownedFiles)
{
    for (const std::wstring& hostName : CurrentProduct().hostNames) {
        const std::wstring manifestPath = HostManifestPath(installFolder, hostName);
        // The manifest is written before any key names it; if the write throws, this host's keys
        // are not touched.
        WriteJsonFile(manifestPath, MakeHostManifest(installFolder, hostName));
        // The bare file name, not the full path: owned entries are resolved below the installation
        // folder.
        ownedFiles.push_back(WideToUtf8(hostName + L".json"));
        for (const wchar_t* vendorKey : BrowserVendorKeys) {
            WriteRegistryString(HostRegistryKey(vendorKey, hostName), /* valueName */ nullptr, manifestPath);
        }
    }
}

void UnregisterNativeHosts(const std::wstring& installFolder)
{
    for (const wchar_t* vendorKey : BrowserVendorKeys) {
        for (const std::wstring& hostName : CurrentProduct().hostNames) {
            const std::wstring key = HostRegistryKey(vendorKey, hostName);
            const std::wstring registered = ReadRegistryString(HKEY_CURRENT_USER, key, /* valueName */ nullptr);
            // The manifest is named by its folder; a folder given once with a
            // trailing separator and once without is still this installation.
            const std::wstring_view registeredFolder =
                std::wstring_view(registered).substr(0, registered.find_last_of(L"\\/") + 1);
            // "C:\Apps\Vidlark\host.json" splits into "C:\Apps\Vidlark\" and "host.json". Without
            // a separator, npos + 1 wraps to 0, so the folder is empty and the name is the whole
            // text.
            const std::wstring_view registeredName =
                std::wstring_view(registered).substr(registeredFolder.size());
            if (!registered.empty() && SameFolderText(registeredFolder, installFolder) &&
                SamePathText(registeredName, hostName + L".json")) {
                DeleteRegistryTree(key);
            } else if (IsEmptyKey(key)) {
                DeleteRegistryKey(key);
            }
        }
    }
}

}  // namespace vidlark

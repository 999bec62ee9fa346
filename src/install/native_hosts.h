#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vidlark {

// Browser vendor keys below "Software\", in registration order.
inline constexpr const wchar_t* BrowserVendorKeys[] = {L"Google\\Chrome", L"Microsoft\\Edge"};

// "<folder>\<host>.json": where a host's manifest lives.
std::wstring HostManifestPath(const std::wstring& installFolder, const std::wstring& hostName);

// "Software\<vendor>\NativeMessagingHosts\<host>" below HKEY_CURRENT_USER.
std::wstring HostRegistryKey(const std::wstring& vendorKey, const std::wstring& hostName);

// The manifest a browser reads to start the installed Vidlark.exe for a host.
nlohmann::json MakeHostManifest(const std::wstring& installFolder, const std::wstring& hostName);

// Writes each host's manifest into the installation folder, appends its file
// name to `ownedFiles` and points the Chrome and Edge keys at it.
void RegisterNativeHosts(const std::wstring& installFolder, std::vector<std::string>& ownedFiles);

// Deletes the host keys whose default value names this installation's
// manifests, and host keys left empty by an interrupted registration; keys
// that point elsewhere, or hold other values but no default, stay.
void UnregisterNativeHosts(const std::wstring& installFolder);

}  // namespace vidlark

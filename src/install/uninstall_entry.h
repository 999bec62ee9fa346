#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vidlark {

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vidlark" below HKEY_CURRENT_USER.
std::wstring UninstallEntryKey();

// The Add/Remove Programs values (name, text) of an installation, in the
// order they are written.
std::vector<std::pair<std::wstring, std::wstring>> UninstallEntryValues(const std::wstring& installFolder);

// Writes those values, one registry call each; other values in the key stay.
void WriteUninstallEntry(const std::wstring& installFolder);

}  // namespace vidlark

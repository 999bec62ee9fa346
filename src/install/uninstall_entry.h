#pragma once

#include "payload/payload_archive.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vidlark {

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vidlark" below HKEY_CURRENT_USER.
std::wstring UninstallEntryKey();

// The Add/Remove Programs text values (name, text) of an installation, in the
// order they are written, with InstallDate the date of `localTime`.
std::vector<std::pair<std::wstring, std::wstring>> UninstallEntryValues(const std::wstring& installFolder,
                                                                        const SYSTEMTIME& localTime);

// "yyyymmdd", as the system's list and inventory tools read InstallDate.
std::wstring InstallDateText(const SYSTEMTIME& localTime);

// EstimatedSize: whole KB, rounded up, and at most what a DWORD holds.
DWORD EstimatedSizeKb(uint64_t bytes);

// Writes those values, one registry call each, then EstimatedSize (REG_DWORD)
// for what the installation owns: the payload's files, the setup program,
// the host manifests and both manifests. Every run writes them again, so
// that a repair or an upgrade leaves them true: InstallDate is the day of
// the last install, repair or upgrade, the day its files were laid down.
// Other values in the key stay.
void WriteUninstallEntry(const std::wstring& installFolder, const std::vector<PayloadEntry>& payload);

}  // namespace vidlark

#pragma once

#include "bootstrap/options.h"

#include <string>

namespace vidlark {

inline constexpr const wchar_t* UninstallKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The shell folder of a CSIDL; throws "Could not locate the Windows user directory."
std::wstring GetShellFolderPath(int csidl);

// The installation folder: --dir, else the recorded InstallLocation, else
// "<local app data>\Vidlark"; absolute and lexically normal. Refuses a drive root.
std::wstring ResolveInstallDirectory(const Options& options);


}  // namespace vidlark

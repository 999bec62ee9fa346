#pragma once

#include "base/options.h"

#include <string>

namespace vidlark {

inline constexpr const wchar_t* UninstallKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The installation folder: --dir, else the recorded InstallLocation, else
// "<local app data>\Vidlark"; absolute and lexically normal. Refuses a drive root.
std::wstring ResolveInstallDirectory(const Options& options);


}  // namespace vidlark

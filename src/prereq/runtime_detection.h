#pragma once

#include <windows.h>

#include <string>

namespace vidlark {

// Where the runtime's installer records each installed version as a value name.
inline constexpr wchar_t RuntimeRegistryKey[] =
    L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App";
inline constexpr wchar_t RuntimeRegistryKeyWow[] =
    L"SOFTWARE\\WOW6432Node\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App";

// True when a value name of the key below HKEY_LOCAL_MACHINE, opened in the
// given view (KEY_WOW64_64KEY or KEY_WOW64_32KEY), is a supported version.
bool RegistryHasSupportedRuntime(const std::wstring& keyPath, REGSAM view);

// True when "%ProgramFiles%\dotnet\shared\Microsoft.WindowsDesktop.App" holds
// a folder named after a supported version.
bool ProgramFilesHasSupportedRuntime();

// Both keys in both views, then the folder. Never throws: every failure
// counts as absence.
bool IsDesktopRuntimeInstalled();

}  // namespace vidlark

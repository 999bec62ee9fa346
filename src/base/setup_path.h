#pragma once

#include <string>

namespace vidlark {

// Full path of the running executable.
std::wstring GetSetupPath();

// The user's temporary folder as GetTempPathW gives it (with its trailing
// backslash); throws with `context` when it cannot be determined.
std::wstring GetTempFolderPath(const std::wstring& context);

// The file that marks a temporary setup folder as made by a setup run; a
// folder without it is no run's, whatever its name.
inline constexpr const wchar_t* SetupFolderMarkName = L"VidlarkSetup.run";

// A new folder of this run in the user's temporary folder, holding only its
// mark: "<temp>\VidlarkSetup-<pid>", or, when anything of that name is there
// already, "<temp>\VidlarkSetup-<pid>-<n>" with the first n from 1 up that is
// free. Whatever was there is left as it is. Throws "Could not create the
// temporary setup folder" with the system's error.
std::wstring CreateTempSetupFolder();

}  // namespace vidlark

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidlark {

// The process id in the name of a setup folder: "VidlarkSetup-" and the id
// in decimal, and "-" and a number from 1 up when that name was taken, as
// CreateTempSetupFolder writes it. Nothing for any other name.
std::optional<uint32_t> SetupFolderProcessId(std::wstring_view name);

// One entry below a folder, by its path relative to that folder.
struct FoundEntry {
    std::wstring relativePath;  // "\" separated
    bool folder = false;
    bool link = false;
};

// Whether a folder holding `entries` carries the mark that a setup run puts
// in the folder it makes (SetupFolderMarkName, a plain file at its top): a
// folder of a user's that merely has a setup folder's name does not.
bool CarriesSetupMark(const std::vector<FoundEntry>& entries);

// Whether a setup folder holding `entries` holds nothing but what setup runs
// put there: its mark, the uninstaller's copy, the two downloaded installers, and the
// staging folder with files named in `payloadPaths`. A link anywhere, or any
// other name, keeps the folder.
bool HoldsOnlySetupFiles(const std::vector<FoundEntry>& entries, const std::vector<std::string>& payloadPaths);

// Removes from the user's temporary folder the setup folders that earlier
// runs left behind: a killed run's, and each uninstall's copy, which cannot
// remove itself. Only a folder whose process has ended, from which no running
// program was started, that CarriesSetupMark and HoldsOnlySetupFiles goes; this process's own
// stays. Never fails; each removal is a line in the setup log.
void RemoveEarlierSetupFolders();

}  // namespace vidlark

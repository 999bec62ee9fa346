#pragma once

#include "support/registry_guard.h"
#include "support/temp_folder.h"

#include <string>
#include <vector>

namespace vidlark::test {

// A copy of a setup program in a folder that also holds a DLL named like each
// system DLL the program delay-loads, as in a Downloads folder where someone
// has planted them. Wine is told to prefer such DLLs to its own for the copy,
// as Windows would load them from the program's folder.
class PlantedDllFolder {
public:
    PlantedDllFolder(const std::wstring& program, const std::wstring& copyName);
    PlantedDllFolder(const PlantedDllFolder&) = delete;
    PlantedDllFolder& operator=(const PlantedDllFolder&) = delete;

    const std::wstring& Program() const { return program_; }

    // The planted DLLs that were loaded (each leaves a marker file beside it).
    std::vector<std::wstring> LoadedDlls() const;

private:
    TempFolder folder_;
    std::wstring program_;
    RegistryKeyGuard overrides_;
    std::vector<std::wstring> names_;
};

}  // namespace vidlark::test

#pragma once

#include <cstdint>
#include <string>

namespace vidlark {

// The legacy product's folder: its recorded InstallLocation, else its default
// folder below the local application data.
std::wstring LegacyProductFolder();

// Whether the legacy product is installed in `legacyFolder` and may be cleaned:
// the folder is not the installation folder, holds no current installation,
// and holds both legacy manifests. Tests stop at the first that fails.
bool IsLegacyProductPresent(const std::wstring& legacyFolder, const std::wstring& installFolder);

// Removes what the legacy product owns (when present), its Add/Remove
// Programs key and its shortcuts; its Start-menu folder stays. Never throws:
// a legacy product that cannot be removed (a damaged manifest, an unsafe
// entry, a foreign identity, a file that will not go) is left whole, key and
// shortcuts included, and named in the setup log, as is a shortcut that
// cannot be removed. `sparedProcessId` is passed on to the process stop.
void CleanUpLegacyProduct(const std::wstring& installFolder, uint32_t sparedProcessId);

}  // namespace vidlark

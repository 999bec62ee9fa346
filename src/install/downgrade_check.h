#pragma once

#include <string>

namespace vidlark {

// What a run returns when it would put an older version over a newer one:
// the code Windows installers use for "another version of this product is
// already installed", which package managers read as a downgrade.
inline constexpr int NewerVersionInstalledExitCode = 1638;

// The version the marker in `installFolder` records, when the marker is this
// product's and names one; empty otherwise (no marker, another product's, a
// marker that does not read, or one without a version).
std::wstring RecordedVersion(const std::wstring& installFolder);

// The sentence that refuses to put `offered` over the installed `installed`,
// in `language` ("ru" Russian, anything else English).
std::wstring NewerVersionInstalledSentence(const std::wstring& installed, const std::wstring& offered,
                                           const std::wstring& language);

// Throws BootstrapException NewerVersionInstalledSentence with exit code
// 1638 when the installation in `installFolder`, or the one the Add/Remove
// Programs entry records in `recordedFolder` (which an install elsewhere
// would remove), is of a newer version than this setup program. The same
// version is a repair; a version that does not read as numbers refuses
// nothing.
void RefuseDowngrade(const std::wstring& installFolder, const std::wstring& recordedFolder,
                     const std::wstring& language);

}  // namespace vidlark

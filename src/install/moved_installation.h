#pragma once

#include <cstdint>
#include <string>

namespace vidlark {

// The folder that the Add/Remove Programs entry records; read before an
// install rewrites the entry. Empty when none is recorded.
std::wstring RecordedInstallFolder();

// Once an installation into `installFolder` is complete: when `earlierFolder`
// (the RecordedInstallFolder of before) is another folder, neither inside the
// other, and still holds this product's marker, the installation there is
// removed as its uninstall would remove it. Only what it owns goes; anything
// the user added stays. `sparedProcessId` is never ended. Nothing here fails
// the install: a failure is a warning in the setup log.
void RemoveInstallationMovedFrom(const std::wstring& earlierFolder, const std::wstring& installFolder,
                                 uint32_t sparedProcessId);

}  // namespace vidlark

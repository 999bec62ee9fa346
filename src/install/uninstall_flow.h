#pragma once

#include <cstdint>
#include <string>

namespace vidlark {

// Removes one installation: refuses a folder without the installation marker
// (unless the Add/Remove Programs entry still records the folder and the files
// manifest is gone too, as after an uninstall stopped once the files were
// gone), stops running copies (never this process nor `sparedProcessId`),
// removes the owned files by manifest, then the host registrations and the
// shortcuts that point into this folder, a marker that an earlier, stopped run
// left without its files manifest, and last the Add/Remove Programs entry when
// it records this folder. The folder itself and anything not owned stay.
// `holdingProcessId` (0: none) runs from an owned file until it learns the
// outcome: that file and both manifests stay, for a second run once it ended.
void RunUninstallFlow(const std::wstring& installFolder, uint32_t sparedProcessId, uint32_t holdingProcessId);

}  // namespace vidlark

#pragma once

#include <string>

namespace vidlark {

// Removes one installation: refuses a folder without the installation marker
// (unless the Add/Remove Programs entry still records the folder, as after an
// uninstall stopped once the files were gone), stops running copies, removes
// the owned files by manifest, then the host registrations that name this
// folder, the shortcuts, a marker that an earlier, stopped run left without
// its files manifest, and last the Add/Remove Programs entry. The folder
// itself and anything not owned stay.
void RunUninstallFlow(const std::wstring& installFolder);

}  // namespace vidlark

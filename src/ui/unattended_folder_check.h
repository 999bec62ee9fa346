#pragma once

#include "base/options.h"
#include "install/folder_check.h"

#include <string>

namespace vidlark {

// The setup log's line for a refused folder: what was typed and what was
// found. The user reads the sentence; an administrator reads this.
void LogFolderRefusal(const std::wstring& typed, const FolderRefusal& refusal);

// A silent or passive install checks where its folder is as the options
// page does, before the run starts (CheckFolderPlace): a folder the page
// would refuse throws BootstrapException with the page's sentence in the
// run's language, the detail going to the setup log. The files the folder
// holds are checked by the run itself, under the run lock. Repair, uninstall
// and the test modes pass.
void RefuseFolderOfUnattendedRun(const Options& options);

}  // namespace vidlark

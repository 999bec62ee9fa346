#pragma once

#include "base/options.h"
#include "base/progress.h"

#include <string>

namespace vidlark {

// The install flow (which also serves repair) or, with `uninstall` set, the
// uninstall flow, over the folder that ResolveInstallDirectory chooses.
void RunInstallTransaction(const Options& options, const std::wstring& tempFolder, const ProgressCallback& progress);

}  // namespace vidlark

#pragma once

#include "base/options.h"
#include "base/progress.h"
#include "install/uninstall_flow.h"

#include <string>

namespace vidlark {

// The install flow (which also serves repair) or, with `uninstall` set, the
// uninstall flow, over the folder that ResolveInstallDirectory chooses;
// `waiting` is the uninstall's (see RunUninstallFlow).
void RunInstallTransaction(const Options& options, const std::wstring& tempFolder, const ProgressCallback& progress,
                           const WaitingFirstProcess& waiting = {});

}  // namespace vidlark

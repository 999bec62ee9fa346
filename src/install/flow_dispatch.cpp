/*
 * Picks the folder for a run, logs it and hands over to either the uninstall or the install flow.
 */
#include "install/flow_dispatch.h"

#include "base/setup_log.h"
#include "install/install_flow.h"
#include "install/install_location.h"

namespace vidlark {

void RunInstallTransaction(const Options& options, const std::wstring& tempFolder, const ProgressCallback& progress,
                           const WaitingFirstProcess& waiting)
{
    const std::wstring installFolder = ResolveInstallDirectory(options);
    LogSetupLine((options.uninstall ? L"Uninstalling from " : L"Installing into ") + installFolder);
    if (options.uninstall) {
        // The uninstall needs no payload folder or progress callback; `waitPid` and `waiting`
        // matter to it alone.
        RunUninstallFlow(installFolder, options.waitPid, waiting);
    } else {
        RunInstallFlow(options, installFolder, tempFolder, progress);
    }
}

}  // namespace vidlark

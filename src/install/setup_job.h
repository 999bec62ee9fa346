#pragma once

#include "base/options.h"
#include "base/progress.h"
#include "install/uninstall_flow.h"

#include <windows.h>

namespace vidlark {

// One whole setup job: processor check, temporary folder, COM apartment, the
// work the options ask for, clean-up and the final "Done." report. Returns 0;
// every failure leaves as an exception, as a rule a BootstrapException.
// `waiting` is an uninstall's (see RunUninstallFlow).
int RunSetupJob(const Options& options, const ProgressCallback& progress, const WaitingFirstProcess& waiting = {});

// The same job on a machine whose native processor is `architecture`
// (a PROCESSOR_ARCHITECTURE_* value); RunSetupJob asks the system for it.
int RunSetupJobOn(WORD architecture, const Options& options, const ProgressCallback& progress,
                  const WaitingFirstProcess& waiting = {});

}  // namespace vidlark

#pragma once

#include "base/options.h"
#include "base/progress.h"
#include "install/uninstall_flow.h"

#include <windows.h>

namespace vidlark {

// What the entry point of an uninstaller copy passes on to its job.
struct HandOver {
    // The entry point holds the copy's part of the setup lock for the whole
    // process: the job takes none, and never waits for its own first process.
    bool runLockHeld = false;
    WaitingFirstProcess firstProcess;
};

// The processor architecture of the machine (a PROCESSOR_ARCHITECTURE_*
// value), as the system reports it even to an emulated process.
WORD NativeProcessorArchitecture();

// One whole setup job: processor check, temporary folder, COM apartment, the
// work the options ask for, clean-up and the final "Done." report. Returns 0;
// every failure leaves as an exception, as a rule a BootstrapException.
// An install, repair or uninstall first takes the per-user setup lock,
// waiting for another run as long as RunLockWaitMs, unless `handOver` says the
// process holds it. A failure after the job told a waiting first process the
// outcome is not told again. Any `architecture` but x64 is refused.
int RunSetupJob(const Options& options, const ProgressCallback& progress, const HandOver& handOver = {},
                WORD architecture = NativeProcessorArchitecture());

}  // namespace vidlark

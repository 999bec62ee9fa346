#pragma once

#include "ui/setup_worker.h"
#include "ui/ui_state.h"
#include "ui/worker_messages.h"

#include <string>

namespace vidlark {

// Passive mode: the wizard without its questions, for deployments where the
// user should see that something is happening. The run starts as the window
// is created, with the command line's choices, and a successful run closes
// the window by itself.

// Goes straight to the progress page and starts the worker through `launch`.
// `language` is the command line's (the language page has already put
// English in the options). A folder that the options page refuses ends the
// run as a failure.
void StartPassiveRun(UiState& state, const std::wstring& language, WorkerLauncher launch = LaunchDetachedWorker);

// The run ended: success shows "Done." briefly and closes the window; a
// failure stays on screen, without "Retry", for 15 seconds counted down on
// "Close", which has the focus, or until the user closes it. Either way the
// run's code becomes the process's exit code, and a failure is also written
// to the error log, as a silent run writes it.
void EndPassiveRun(UiState& state, const WorkerResult& result);

}  // namespace vidlark

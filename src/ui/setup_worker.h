#pragma once

#include "base/options.h"
#include "ui/ui_state.h"

#include <functional>
#include <memory>

namespace vidlark {

// What a worker thread gets: its own copy of the options and the window
// that its reports go to.
struct WorkerCapture {
    Options options;
    HWND window = nullptr;
    HandOver handOver;
};

// The worker thread's body: runs the setup job and posts its progress and
// its result to the window.
void WorkerMain(std::unique_ptr<WorkerCapture> capture);

// Starts WorkerMain on a new detached thread; throws std::system_error when
// the thread cannot be created.
void LaunchDetachedWorker(std::unique_ptr<WorkerCapture> capture);

using WorkerLauncher = void (*)(std::unique_ptr<WorkerCapture> capture);

// Shows the progress page and starts one worker on a copy of the window's
// options. A worker that cannot start is shown as a failed run, so "Retry"
// can try again.
void StartWorker(UiState& state, WorkerLauncher launch = LaunchDetachedWorker);

// Tries `post` until it succeeds, waiting between attempts, and gives up only
// when the window is gone. A lost result would leave the window busy for
// good: no "Retry", no "Finish", and a close box that does nothing.
bool PostUntilDelivered(const std::function<bool()>& post, const std::function<bool()>& windowAlive,
                        const std::function<void()>& wait);

}  // namespace vidlark

#include "ui/setup_worker.h"

#include "base/error_log.h"
#include "base/errors.h"
#include "base/setup_log.h"
#include "install/install_location.h"
#include "install/setup_job.h"
#include "ui/passive_run.h"
#include "ui/window_pages.h"
#include "ui/worker_messages.h"

#include <system_error>
#include <thread>

namespace vidlark {
namespace {

constexpr const wchar_t* UnexpectedFailure = L"Unexpected setup error.";
constexpr DWORD RepostDelayMs = 50;

void DeliverResult(HWND window, std::unique_ptr<WorkerResult> result)
{
    PostUntilDelivered([&] { return PostOwned(window, DoneMessage, result); },
                       [window] { return IsWindow(window) != FALSE; }, [] { Sleep(RepostDelayMs); });
    // Not delivered: the window is gone, and `result` frees the record.
}

// An uninstaller copy's first process exits with the code as soon as it has
// it; a failure's message is in the error log by then, as a silent run's is.
void TellFirstProcess(const WaitingFirstProcess& firstProcess, const WorkerResult& result)
{
    if (!firstProcess.tellOutcome) {
        return;
    }
    if (result.status != 0) {
        WriteErrorLog(result.message);
    }
    firstProcess.tellOutcome(result.status);
}

}  // namespace

bool PostUntilDelivered(const std::function<bool()>& post, const std::function<bool()>& windowAlive,
                        const std::function<void()>& wait)
{
    while (!post()) {
        if (!windowAlive()) {
            return false;
        }
        wait();
    }
    return true;
}

void LaunchDetachedWorker(std::unique_ptr<WorkerCapture> capture)
{
    // Nobody waits for the thread: the window outlives it (the busy rule),
    // and its last act is posting the result.
    std::thread(WorkerMain, std::move(capture)).detach();
}

void StartWorker(UiState& state, WorkerLauncher launch)
{
    EnterProgressPage(state);

    auto capture = std::make_unique<WorkerCapture>(WorkerCapture{state.options, state.window, state.handOver});
    // The finish page has its own "Launch Vidlark" check box; the job must
    // not start the application behind it. A passive run has no finish page
    // and starts it as a silent run does.
    if (!capture->options.passive) {
        capture->options.launch = false;
    }
    try {
        launch(std::move(capture));
    } catch (const std::system_error&) {
        // No thread, so no result will ever come: the run failed here.
        const WorkerResult failed{.status = 1, .message = UnexpectedFailure, .installFolder = {}};
        LogSetupLine(L"Failed: " + failed.message);
        TellFirstProcess(state.handOver.firstProcess, failed);
        if (state.options.passive) {
            EndPassiveRun(state, failed);
        } else {
            ShowFailedRun(state, failed.message);
        }
    }
}

void WorkerMain(std::unique_ptr<WorkerCapture> capture)
{
    auto result = std::make_unique<WorkerResult>();
    const HWND window = capture->window;
    // Never waits for the window: a lost report is one status not shown.
    const ProgressCallback progress = [window](int percent, const std::wstring& text) {
        auto update = std::make_unique<ProgressUpdate>(ProgressUpdate{percent, text});
        PostOwned(window, ProgressMessage, update);
    };
    try {
        // Resolved once, here: the job works on exactly this folder, and the
        // finish page shows and opens the same one, whatever the registry
        // says by then.
        capture->options.installDir = ResolveInstallDirectory(capture->options);
        result->installFolder = capture->options.installDir;
        result->status = RunSetupJob(capture->options, progress, capture->handOver);
    } catch (const BootstrapException& failure) {
        result->status = failure.ExitCode();
        result->message = failure.Message();
    } catch (...) {
        result->status = 1;
        result->message = UnexpectedFailure;
    }
    LogSetupLine(result->status == 0 ? L"Succeeded." : L"Failed: " + result->message);
    TellFirstProcess(capture->handOver.firstProcess, *result);
    DeliverResult(window, std::move(result));
}

}  // namespace vidlark

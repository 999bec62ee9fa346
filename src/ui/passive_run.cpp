#include "ui/passive_run.h"

#include "base/error_log.h"
#include "base/errors.h"
#include "base/setup_log.h"
#include "ui/setup_worker.h"
#include "ui/unattended_folder_check.h"
#include "ui/window_pages.h"
#include "ui/window_texts.h"

#include <commctrl.h>

namespace vidlark {
namespace {

// Long enough to read "Done." and see the full bar before the window goes.
constexpr UINT DoneShownMs = 1500;
constexpr UINT_PTR CloseTimerId = 1;

// A package manager runs this mode as "silent with progress" and waits for
// the process: a failure is shown for this long, then the window goes.
constexpr ULONGLONG FailureShownMs = 15000;
constexpr UINT CountdownTickMs = 250;
constexpr UINT_PTR CountdownTimerId = 2;

void CALLBACK CloseWhenDue(HWND window, UINT, UINT_PTR timerId, DWORD)
{
    KillTimer(window, timerId);
    DestroyWindow(window);
}

// "Close (15)": the seconds left, rounded up, so the last one shows 1.
void ShowSecondsLeft(const UiState& state, ULONGLONG leftMs)
{
    const std::wstring text = std::wstring(TextsFor(state.options.language).closeButton) + L" (" +
                              std::to_wstring((leftMs + 999) / 1000) + L")";
    SetWindowTextW(state.secondaryButton, text.c_str());
}

void CALLBACK CountDown(HWND window, UINT, UINT_PTR timerId, DWORD)
{
    const auto* state = reinterpret_cast<const UiState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const ULONGLONG now = GetTickCount64();
    if (state == nullptr || !state->passiveClosesAt || now >= *state->passiveClosesAt) {
        KillTimer(window, timerId);
        DestroyWindow(window);
        return;
    }
    ShowSecondsLeft(*state, *state->passiveClosesAt - now);
}

void ShowFailureUntilClosed(UiState& state, const std::wstring& message)
{
    WriteErrorLog(message);
    ShowFailedRun(state, message);
    // The exit code belongs to this run: there is no second one.
    ShowWindow(state.primaryButton, SW_HIDE);
    EnableWindow(state.primaryButton, FALSE);
    // Enter, Space and Escape then close at once: the first two press the
    // focused "Close", the last is the close box's own key.
    SetFocus(state.secondaryButton);
    state.passiveClosesAt = GetTickCount64() + FailureShownMs;
    ShowSecondsLeft(state, FailureShownMs);
    if (!SetTimer(state.window, CountdownTimerId, CountdownTickMs, CountDown)) {
        DestroyWindow(state.window);
    }
}

}  // namespace

void StartPassiveRun(UiState& state, const std::wstring& language, WorkerLauncher launch)
{
    // Until the run reports success, it has not succeeded: a worker that
    // could not even start leaves this code.
    state.exitCode = 1;
    SendMessageW(state.languageList, LB_SETCURSEL, IsRussian(language) ? 1 : 0, 0);
    ApplyLanguage(state);
    try {
        // The folder the options page would refuse is refused here too,
        // with the page's sentence, before any run starts.
        RefuseFolderOfUnattendedRun(state.options);
        ShowOptionsPage(state);
    } catch (const BootstrapException& failure) {
        // A failure of this run all the same, shown and logged as one: no
        // worker runs to write its cause to the setup log.
        LogSetupLine(L"Failed: " + failure.Message());
        EnterProgressPage(state);
        EndPassiveRun(state, WorkerResult{.status = 1, .message = failure.Message(), .installFolder = {}});
        return;
    }
    StartWorker(state, launch);
}

void EndPassiveRun(UiState& state, const WorkerResult& result)
{
    state.exitCode = result.status;
    if (result.status != 0) {
        ShowFailureUntilClosed(state, result.message);
        return;
    }
    state.busy = false;
    SendMessageW(state.progressBar, PBM_SETPOS, 100, 0);
    SetWindowTextW(state.statusLabel, TextsFor(state.options.language).done);
    if (!SetTimer(state.window, CloseTimerId, DoneShownMs, CloseWhenDue)) {
        DestroyWindow(state.window);
    }
}

}  // namespace vidlark

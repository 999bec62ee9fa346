#include "ui/passive_run.h"

#include "base/setup_path.h"
#include "ui/setup_worker.h"
#include "ui/window_pages.h"
#include "ui/window_texts.h"

#include <commctrl.h>

namespace vidlark {
namespace {

// Long enough to read "Done." and see the full bar before the window goes.
constexpr UINT DoneShownMs = 1500;
constexpr UINT_PTR CloseTimerId = 1;

void CALLBACK CloseWhenDue(HWND window, UINT, UINT_PTR timerId, DWORD)
{
    KillTimer(window, timerId);
    DestroyWindow(window);
}

}  // namespace

void StartPassiveRun(UiState& state, const std::wstring& language)
{
    // Until the run reports success, it has not succeeded: a worker that
    // could not even start leaves this code.
    state.exitCode = 1;
    SendMessageW(state.languageList, LB_SETCURSEL, IsRussian(language) ? 1 : 0, 0);
    ApplyLanguage(state);
    ShowOptionsPage(state);
    StartWorker(state);
}

void EndPassiveRun(UiState& state, const WorkerResult& result)
{
    state.exitCode = result.status;
    if (result.status != 0) {
        WriteErrorLog(result.message);
        ShowFailedRun(state, result.message);
        // The exit code belongs to this run: there is no second one.
        ShowWindow(state.primaryButton, SW_HIDE);
        EnableWindow(state.primaryButton, FALSE);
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

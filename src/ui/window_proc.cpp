#include "ui/window_proc.h"

#include "base/errors.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/unique_handle.h"
#include "install/folder_check.h"
#include "install/install_location.h"
#include "ui/focus_ring.h"
#include "ui/folder_dialog.h"
#include "ui/folder_refusal_text.h"
#include "ui/paint_rules.h"
#include "ui/passive_run.h"
#include "ui/setup_worker.h"
#include "ui/ui_state.h"
#include "ui/unattended_folder_check.h"
#include "ui/window_input.h"
#include "ui/window_pages.h"
#include "ui/window_scaling.h"
#include "ui/window_texts.h"
#include "ui/window_theme.h"
#include "ui/worker_messages.h"

#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vidlark {
namespace {

// The folder box holds at most 32767 characters and the null.
constexpr int FolderTextBufferSize = 32768;

bool IsTicked(HWND checkBox)
{
    return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::wstring FolderBoxText(HWND folderEdit)
{
    std::vector<wchar_t> text(FolderTextBufferSize, L'\0');
    const int length = GetWindowTextW(folderEdit, text.data(), FolderTextBufferSize);
    return std::wstring(text.data(), length > 0 ? length : 0);
}

void StartInstallFromOptionsPage(UiState& state)
{
    std::wstring folder = FolderBoxText(state.folderEdit);
    // Repair and uninstall keep the folder of the installation there; a new
    // install's folder is checked here, where the user can still change it.
    if (!state.options.repair && !state.options.uninstall) {
        if (const std::optional<FolderRefusal> refusal = CheckInstallFolder(folder)) {
            LogFolderRefusal(folder, *refusal);
            ShowFolderRefusal(state, RefusalSentence(*refusal, state.options.language));
            return;
        }
    }
    if (folder.empty()) {
        return;
    }
    state.options.installDir = std::move(folder);
    state.options.desktopShortcut = IsTicked(state.desktopShortcutCheck);
    state.options.startMenuShortcut = IsTicked(state.startMenuShortcutCheck);
    StartWorker(state);
}

// The folder of the run that just ended, as its worker resolved it.
std::wstring InstalledPath(const UiState& state, const std::wstring& name)
{
    return JoinPath(state.installFolder, name);
}

// Whether the shell opened `path`; the cause of a failure goes to the log.
bool OpenWithShell(const UiState& state, const std::wstring& path)
{
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(state.window, L"open", path.c_str(),
                                                                /* lpParameters */ nullptr,
                                                                /* lpDirectory */ nullptr, SW_SHOWNORMAL));
    // Values up to 32 are failures, and the last error says which.
    if (result <= 32) {
        const DWORD error = GetLastError();
        LogSetupLine(WindowsFailureText(L"Could not open " + path, error));
        return false;
    }
    return true;
}

// Returns false for commands that go to the default processing.
bool HandleCommand(UiState& state, int id, int notification)
{
    switch (id) {
    case LanguageListId:
        // The list only exists for the language page; once hidden it has
        // no say.
        if (state.busy || state.page != SetupPage::LanguagePage) {
            return false;
        }
        if (notification == LBN_SELCHANGE) {
            ApplyLanguage(state);
            return true;
        }
        if (notification == LBN_DBLCLK) {
            ApplyLanguage(state);
            ShowOptionsPage(state);
            return true;
        }
        return false;
    case PrimaryButtonId:
        if (state.busy) {
            return false;
        }
        switch (state.page) {
        case SetupPage::LanguagePage:
            ShowOptionsPage(state);
            return true;
        case SetupPage::OptionsPage:
            StartInstallFromOptionsPage(state);
            return true;
        case SetupPage::ProgressPage:  // "Retry" after a failed run
            StartWorker(state);
            return true;
        case SetupPage::FinishPage:  // hidden there: a finished run is not run again
            return false;
        }
        return false;
    case BrowseButtonId:
        if (state.busy) {
            return false;
        }
        BrowseForFolder(state);
        return true;
    case BackButtonId:
        if (state.busy || state.page != SetupPage::ProgressPage) {
            return false;
        }
        ArrangeOptionsPage(state);
        return true;
    case ExtensionFolderButtonId:
        if (state.page != SetupPage::FinishPage) {
            return false;
        }
        // A folder that cannot be opened leaves nothing better to offer than
        // its path, which the page shows.
        OpenWithShell(state, InstalledPath(state, ExtensionFolderName));
        return true;
    case SecondaryButtonId:
        if (state.busy) {
            return false;
        }
        if (state.page == SetupPage::FinishPage && state.launchCheck && IsTicked(state.launchCheck) &&
            !OpenWithShell(state, InstalledPath(state, CurrentProduct().executableName))) {
            // The page stays, saying so; unticked, the next press only closes.
            SendMessageW(state.launchCheck, BM_SETCHECK, BST_UNCHECKED, 0);
            SetWindowTextW(state.statusLabel, TextsFor(state.options.language).launchFailed);
            return true;
        }
        DestroyWindow(state.window);
        return true;
    default:
        return false;
    }
}

void ShowProgress(UiState& state, const ProgressUpdate& update)
{
    SetWindowTextW(state.statusLabel, update.text.c_str());
    SendMessageW(state.progressBar, PBM_SETPOS, static_cast<WPARAM>(ClampPercent(update.percent)), 0);
    LayOutWindow(state);
}

void ShowResult(UiState& state, const WorkerResult& result)
{
    if (state.options.passive) {
        EndPassiveRun(state, result);
        return;
    }
    if (result.status != 0) {
        ShowFailedRun(state, result.message);
    } else {
        state.installFolder = result.installFolder;
        ShowSucceededRun(state);
    }
}

LRESULT HandleMessage(UiState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The language page puts its own first choice, English, in the options.
        const std::wstring language = state.options.language;
        SetUpTheme(state);
        CreateLanguagePage(state);
        HideFocusCues(state);
        if (state.options.passive) {
            StartPassiveRun(state, language);
        }
        return 0;
    }
    case WM_COMMAND:
        if (HandleCommand(state, LOWORD(wParam), HIWORD(wParam))) {
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (KeepFocusAcrossActivation(state, LOWORD(wParam), HIWORD(wParam) != 0)) {
            return 0;
        }
        break;
    case WM_CLOSE:
        // The window outlives every worker, so a worker's messages always
        // find it.
        if (!state.busy) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        DeleteDrawingObjects(state);
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    case WM_ERASEBKGND:
        if (state.backgroundBrush) {
            return EraseBackground(state, reinterpret_cast<HDC>(wParam));
        }
        break;
    case WM_CTLCOLORSTATIC:
        return ColorStatic(state, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORLISTBOX:
        return ColorListBox(state, reinterpret_cast<HDC>(wParam));
    case WM_DRAWITEM:
        if (DrawItem(state, WithFocusCues(state, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))) {
            return TRUE;
        }
        break;
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE:
        // Handled here as well as by the default processing: some systems'
        // default processing keeps no UI state at all.
        UpdateFocusCues(state, wParam);
        RedrawFocusedControl(state);
        break;
    case WM_SETTINGCHANGE:
        // High contrast turned on or off, or the work area changed (a task
        // bar moved or grew).
        RefreshColorScheme(state);
        LayOutWindow(state);
        break;
    case WM_SYSCOLORCHANGE:
        RefreshColorScheme(state);
        break;
    case WM_DPICHANGED:
        ChangeDpi(state, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case ProgressMessage:
        if (const auto update = TakePosted<ProgressUpdate>(message, lParam)) {
            ShowProgress(state, *update);
        }
        return 0;
    case DoneMessage:
        if (const auto result = TakePosted<WorkerResult>(message, lParam)) {
            ShowResult(state, *result);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Before WM_NCCREATE, and after WM_NCDESTROY, no state is attached.
LRESULT HandleWithoutState(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    // Only a record of this process's worker is freed; a stray one is left alone.
    case ProgressMessage:
        TakePosted<ProgressUpdate>(message, lParam);
        return 0;
    case DoneMessage:
        TakePosted<WorkerResult>(message, lParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* state = static_cast<UiState*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        state->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* state = reinterpret_cast<UiState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!state) {
        return HandleWithoutState(window, message, wParam, lParam);
    }
    try {
        return HandleMessage(*state, window, message, wParam, lParam);
    } catch (...) {
        // An exception cannot unwind through the system's dispatch code: keep
        // it, end the window, and let RunSetupWindow throw it again.
        if (!state->failure) {
            state->failure = std::current_exception();
        }
        if (message == WM_CREATE) {
            return -1;  // CreateWindowExW fails and destroys the window itself
        }
        DestroyWindow(window);
        return 0;
    }
}

}  // namespace vidlark

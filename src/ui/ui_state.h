#pragma once

#include "base/options.h"
#include "base/unique_handle.h"
#include "install/setup_job.h"
#include "ui/window_layout.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <vector>

namespace vidlark {

enum class SetupPage { LanguagePage = 0, OptionsPage = 1, ProgressPage = 2, FinishPage = 3 };

// Child control ids; the window driver and the command handling both rely on them.
inline constexpr int LanguageListId = 1001;
inline constexpr int PrimaryButtonId = 1002;
inline constexpr int SecondaryButtonId = 1003;
inline constexpr int StatusLabelId = 1004;
inline constexpr int ProgressBarId = 1005;
inline constexpr int FolderEditId = 1010;
inline constexpr int BrowseButtonId = 1011;
inline constexpr int DesktopShortcutCheckId = 1012;
inline constexpr int StartMenuShortcutCheckId = 1013;
inline constexpr int ExtensionFolderButtonId = 1014;

// A child control and where it belongs at 96 DPI; the layout scales it to
// the window's DPI (and moves it down when a text above it needs room).
struct PlacedControl {
    HWND control = nullptr;
    Bounds design;
};

// The window's whole state. One instance lives in RunSetupWindow for the
// window's life; the window procedure finds it through GWLP_USERDATA.
// Control handles belong to the window; the state owns the font and brushes,
// which go on WM_DESTROY.
struct UiState {
    HWND window = nullptr;
    HWND languageList = nullptr;
    HWND statusLabel = nullptr;
    HWND progressBar = nullptr;
    HWND primaryButton = nullptr;
    HWND secondaryButton = nullptr;
    HWND folderEdit = nullptr;
    HWND browseButton = nullptr;
    HWND desktopShortcutCheck = nullptr;
    HWND startMenuShortcutCheck = nullptr;
    HWND launchCheck = nullptr;
    SetupPage page = SetupPage::LanguagePage;
    UniqueFont font;
    UniqueBrush backgroundBrush;
    UniqueBrush panelBrush;
    Options options;
    HandOver handOver;  // what each run's job gets (an uninstaller copy's)
    bool busy = false;
    // An exception that escaped a message handler. It cannot unwind through
    // the system's dispatch code, so the handler ends the window and
    // RunSetupWindow throws it again once the message loop has ended.
    std::exception_ptr failure;
    // Focus rectangles are drawn only once the user has used a key.
    bool focusCuesHidden = true;
    // GetTickCount at the last page change: presses until a double-click
    // time later still belong to the click that changed the page. None
    // before the first change: the window's appearance is not one.
    std::optional<DWORD> pageChangedAt;
    // What the process returns once the window has ended: set by a passive
    // run only, since the wizard ends with 0 whatever happened.
    int exitCode = 0;
    // When a failed passive run closes its window by itself (GetTickCount64).
    std::optional<ULONGLONG> passiveClosesAt;
    // The DPI of the window's monitor, which the font and the layout are
    // made for; the page's client size and controls as drawn up for 96 DPI.
    int dpi = DesignDpi;
    SIZE designClient{};
    std::vector<PlacedControl> placed;
};

}  // namespace vidlark

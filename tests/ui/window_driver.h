#pragma once

#include "support/process_driver.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vidlark::test {

// Drives the setup wizard of another process the way a user would: finds its
// window and controls, reads what they show and clicks them. Every wait is
// bounded; a helper that gives up returns null or false and the test says why.

inline constexpr wchar_t SetupWindowClass[] = L"VidlarkBootstrapperWindow";

enum WizardControlId : int {
    LanguageListId = 1001,
    PrimaryButtonId = 1002,
    SecondaryButtonId = 1003,
    StatusLabelId = 1004,
    ProgressBarId = 1005,
    FolderEditId = 1010,
    BrowseButtonId = 1011,
    DesktopShortcutCheckId = 1012,
    StartMenuShortcutCheckId = 1013,
    ExtensionFolderButtonId = 1014,
    BackButtonId = 1015,
    FolderMessageId = 1016,
};

inline constexpr DWORD WindowWaitMs = 30000;

// Polls `condition` every 50 ms until it holds or `timeoutMs` has passed;
// whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The visible setup window of the process, waiting up to `timeoutMs`.
HWND WaitForSetupWindow(DWORD processId, DWORD timeoutMs = WindowWaitMs);

HWND Control(HWND window, int id);

// The child of `window` with this class and text (for controls without an id).
HWND FindChild(HWND window, const std::wstring& className, const std::wstring& text);
// The first child of this class whose text starts with `prefix`.
HWND FindChildByPrefix(HWND window, const std::wstring& className, const std::wstring& prefix);

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
SIZE ClientSize(HWND window);

// A child's rectangle in its parent's client coordinates.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Placement&) const = default;
};
Placement PlacementOf(HWND child);
std::string Describe(const Placement& placement);

// The window's own visible flag (not whether an ancestor hides it).
bool IsShown(HWND window);
bool IsChecked(HWND checkBox);
int ProgressPosition(HWND progressBar);

std::vector<std::wstring> ListItems(HWND list);
int ListSelection(HWND list);
// The text of the selected row of the first tree view below `window` (in any
// process), empty when there is none.
std::wstring SelectedTreeItemText(HWND window);

// Presses a button as a mouse click would (BM_CLICK); waits for the window
// thread to have handled it, at most `timeoutMs`.
void Click(HWND button, DWORD timeoutMs = 10000);

// Selects a list item by a click on it, or a double-click.
void ClickListItem(HWND list, int index);
void DoubleClickListItem(HWND list, int index);

// Presses a button whose handler runs a modal loop (a dialog): returns at
// once.
void ClickWithoutWaiting(HWND button);

// A visible dialog (class "#32770") of the process, waiting up to `timeoutMs`.
HWND WaitForDialog(DWORD processId, DWORD timeoutMs);

// Asks the window to close, as the title bar's close box does.
void RequestClose(HWND window);

// Waits until the window's primary button is shown again after a run (a
// failed run: "Retry"), or the finish page is reached.
bool WaitForRunEnd(HWND window, DWORD timeoutMs = 120000);

// Real input, as the keyboard and the mouse give it: queued by the system for
// the window that has the focus or lies under the pointer, and seen by the
// program's message loop (unlike the messages sent above).

// Makes the window the foreground window, so that keys reach it.
bool BringToFront(HWND window);

// Presses and releases a key (with Shift held when asked), then lets the
// window handle it.
void PressKey(WORD key, bool shift = false);

// Holds a key down while it repeats `repeats` times, as a key held past the
// keyboard's repeat delay does, then releases it.
void HoldKey(WORD key, int repeats);

// The control of the window's thread that has the keyboard focus.
HWND FocusedControl(HWND window);

// Clicks of the left mouse button on the middle of the control, `gapMs`
// apart (two quick ones are a user's double click).
void PointerClicks(HWND control, int count, DWORD gapMs);

// UTF-8 for test output.
std::string Narrow(const std::wstring& text);

}  // namespace vidlark::test

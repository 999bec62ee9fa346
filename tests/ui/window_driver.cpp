/*
 * Finds, reads and operates windows that belong to another process. Reading goes through messages
 * with a time limit, so a hung window cannot block the tests for good. Input takes two routes:
 * messages sent straight to a control, and real keyboard or pointer events, which go to whatever
 * has the focus or lies under the pointer. WaitUntil is the base of the waiting functions, which
 * poll because the other process gives no signal.
 */
#include "ui/window_driver.h"

#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vidlark::test {

namespace {

// Passed by pointer through the callback's LPARAM: processId goes in, found comes out and stays
// null without a match.
struct TopLevelSearch {
    DWORD processId;
    HWND found;
};

// Returning TRUE continues the enumeration and FALSE ends it, so the first visible window of the
// right process and class wins. A window that exists but is not shown yet is passed over, and a
// later poll can find it.
BOOL CALLBACK MatchSetupWindow(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<TopLevelSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.processId || ClassOf(window) != SetupWindowClass || !IsWindowVisible(window)) {
        return TRUE;
    }
    search.found = window;
    return FALSE;
}

HWND FindTopLevel(DWORD processId)
{
    TopLevelSearch search{processId, nullptr};
    EnumWindows(MatchSetupWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Lists direct children only, in z-order. Controls nested deeper need EnumChildWindows, as in
// SelectedTreeItemText.
std::vector<HWND> Children(HWND window)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

// Sends a message and gives up after the time limit. The result then stays 0, so callers cannot
// tell a timeout from a real answer of 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs = 10000)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result);
    return static_cast<LRESULT>(result);
}

LPARAM ItemPoint(HWND list, int index)
{
    // Fixed-height items from the top: the list never scrolls.
    const int height = static_cast<int>(Send(list, LB_GETITEMHEIGHT, 0, 0));
    // The middle of the item's height: with items 30 pixels high, index 1 gives 1 * 30 + 15 = 45.
    POINT point{8, index * height + height / 2};
    // The pointer goes there too, and the list sees it arrive before the
    // press: while the list holds the mouse capture it follows the real
    // pointer, and a pointer left over the other item selects that one.
    POINT onScreen = point;
    // SetCursorPos wants screen coordinates, while the mouse messages carry the list's client
    // coordinates, so both forms are needed.
    ClientToScreen(list, &onScreen);
    SetCursorPos(onScreen.x, onScreen.y);
    Sleep(100);
    // WM_NULL does nothing by itself; the call returns once the list's thread has answered it, or
    // at the time limit.
    Send(list, WM_NULL, 0, 0);
    return MAKELPARAM(point.x, point.y);
}

// A press and release on the item, again until the list has selected it.
void PressListItem(HWND list, int index)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Worked out anew for each attempt, which also puts the pointer back in case it was moved
        // meanwhile.
        const LPARAM point = ItemPoint(list, index);
        Send(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
        Send(list, WM_LBUTTONUP, 0, point);
        // After five failed attempts the function returns without an error, so a caller that
        // depends on the selection has to check it.
        if (Send(list, LB_GETCURSEL, 0, 0) == index) {
            return;
        }
    }
}

}  // namespace

// The condition is tested before the clock, so a timeout of 0 still tests it once. The limit is
// not exact: with 120 ms and a quick condition the tests fall near 0, 50, 100 and 150 ms. A slow
// condition is never interrupted.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(50);
    }
}

// Returns null when no window appears in time; callers check for that.
HWND WaitForSetupWindow(DWORD processId, DWORD timeoutMs)
{
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindTopLevel(processId)) != nullptr; }, timeoutMs);
    return window;
}

HWND Control(HWND window, int id)
{
    return GetDlgItem(window, id);
}

// Class names are compared without regard to case, as Windows treats them, but the text must match
// exactly. The first match in z-order is returned, or null.
HWND FindChild(HWND window, const std::wstring& className, const std::wstring& text)
{
    for (HWND child : Children(window)) {
        if (_wcsicmp(ClassOf(child).c_str(), className.c_str()) == 0 && TextOf(child) == text) {
            return child;
        }
    }
    return nullptr;
}

HWND FindChildByPrefix(HWND window, const std::wstring& className, const std::wstring& prefix)
{
    for (HWND child : Children(window)) {
        if (_wcsicmp(ClassOf(child).c_str(), className.c_str()) == 0 && TextOf(child).starts_with(prefix)) {
            return child;
        }
    }
    return nullptr;
}

std::wstring TextOf(HWND window)
{
    // A readable marker instead of an empty string, so that a failed comparison shows that the
    // control was missing and not merely blank.
    if (window == nullptr) {
        return L"<no control>";
    }
    // WM_GETTEXT rather than GetWindowTextW: across processes the latter
    // reads only the cached caption, not an edit box's contents.
    const LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
    // One character more than the reported length, for the terminator, which the size passed with
    // WM_GETTEXT includes. Filled with zeros, the buffer reads as an empty string if the second
    // message fails.
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

std::wstring ClassOf(HWND window)
{
    // Window class names have at most 256 characters in the API's terms, and the zeroed buffer
    // gives an empty name for an invalid window.
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

SIZE ClientSize(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// Gives the position inside the parent's client area, the coordinates the tests' expected layouts
// are written in.
Placement PlacementOf(HWND child)
{
    if (child == nullptr) {
        return {-1, -1, -1, -1};
    }
    RECT bounds{};
    GetWindowRect(child, &bounds);
    // Converts from screen to parent coordinates. The RECT is passed as two points, its top left
    // and bottom right corners.
    MapWindowPoints(/* hWndFrom */ nullptr, GetParent(child), reinterpret_cast<POINT*>(&bounds), 2);
    return {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
}

std::string Describe(const Placement& placement)
{
    return std::to_string(placement.x) + "," + std::to_string(placement.y) + " " + std::to_string(placement.width) +
           "x" + std::to_string(placement.height);
}

// Reads the control's own style bit. IsWindowVisible would also ask whether the parents are
// visible, and so would mix the state of the whole window into the answer.
bool IsShown(HWND window)
{
    return window != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsChecked(HWND checkBox)
{
    return Send(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int ProgressPosition(HWND progressBar)
{
    return static_cast<int>(Send(progressBar, PBM_GETPOS, 0, 0));
}

std::vector<std::wstring> ListItems(HWND list)
{
    std::vector<std::wstring> items;
    const LRESULT count = Send(list, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        const LRESULT length = Send(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        // An error comes back as -1 and is raised to 0, which leaves a buffer with room for the
        // terminator alone.
        std::vector<wchar_t> text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        Send(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        items.emplace_back(text.data());
    }
    return items;
}

// Returns the text of the selected item in the first tree view below the window, or an empty
// string if there is no tree, no selection or no access to its process. TVM_GETITEMW carries a
// pointer that the system does not translate between processes, hence the memory allocated on the
// other side.
std::wstring SelectedTreeItemText(HWND window)
{
    HWND tree = nullptr;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) {
            if (_wcsicmp(ClassOf(child).c_str(), WC_TREEVIEWW) != 0) {
                return TRUE;
            }
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tree));
    // A missing tree and a missing selection both become 0, which leaves the process handle empty
    // and ends the function below.
    const auto item = static_cast<LPARAM>(tree == nullptr ? 0 : Send(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    DWORD processId = 0;
    GetWindowThreadProcessId(tree, &processId);
    const UniqueKernelHandle process(
        item == 0 ? nullptr : OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) {
        return {};
    }
    // The item is read into memory of the tree's own process, where the
    // tree writes it.
    constexpr size_t TextLength = MAX_PATH;
    // One block for both parts: the request structure at its start and the text buffer directly
    // behind it.
    auto* remote = static_cast<std::byte*>(
        VirtualAllocEx(process.Get(), nullptr, sizeof(TVITEMW) + TextLength * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    if (remote == nullptr) {
        return {};
    }
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = reinterpret_cast<HTREEITEM>(item);
    // This address is valid in the tree's process only and must not be read through here.
    request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    request.cchTextMax = TextLength;
    // One character longer than what is copied back, so the text is terminated even if the remote
    // buffer is full.
    std::vector<wchar_t> text(TextLength + 1, L'\0');
    // The order matters: the request must be in place before the tree is asked, and the text is
    // copied back only when the tree reports success.
    if (WriteProcessMemory(process.Get(), remote, &request, sizeof(request), nullptr) &&
        Send(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) != 0) {
        ReadProcessMemory(process.Get(), remote + sizeof(TVITEMW), text.data(), TextLength * sizeof(wchar_t), nullptr);
    }
    // MEM_RELEASE requires a size of 0 and frees the whole block.
    VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
    return text.data();
}

// A list without a selection answers LB_ERR, which is -1.
int ListSelection(HWND list)
{
    return static_cast<int>(Send(list, LB_GETCURSEL, 0, 0));
}

// Returns when the button's handler has finished or the timeout has passed, so the direct effects
// of a quick handler can be checked right after it.
void Click(HWND button, DWORD timeoutMs)
{
    Send(button, BM_CLICK, 0, 0, timeoutMs);
}

// Posts the click and returns at once. This suits a button that opens a modal dialog, whose
// handler would not return until the dialog is closed.
void ClickWithoutWaiting(HWND button)
{
    PostMessageW(button, BM_CLICK, 0, 0);
}

HWND WaitForDialog(DWORD processId, DWORD timeoutMs)
{
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    WaitUntil(
        [&] {
            EnumWindows(
                [](HWND window, LPARAM parameter) -> BOOL {
                    auto& search = *reinterpret_cast<Search*>(parameter);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    // #32770 is the system's class for dialogs, message boxes included.
                    if (owner == search.processId && IsWindowVisible(window) && ClassOf(window) == L"#32770") {
                        search.found = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        timeoutMs);
    return search.found;
}

void ClickListItem(HWND list, int index)
{
    PressListItem(list, index);
}

void DoubleClickListItem(HWND list, int index)
{
    // A real double click arrives as press, release, double-click message, release. PressListItem
    // supplies the first two, so the item is selected before the rest is sent.
    PressListItem(list, index);
    const LPARAM point = ItemPoint(list, index);
    Send(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    Send(list, WM_LBUTTONUP, 0, point);
}

void RequestClose(HWND window)
{
    // The same command that the title bar's close button sends, so the window can still refuse it.
    Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// A run ends in one of three ways: the window is gone, the secondary button is back, or the finish
// page shows its folder button. True therefore does not mean success. Call it after the start
// click, once the buttons are hidden; a page already showing one of them counts as ended.
bool WaitForRunEnd(HWND window, DWORD timeoutMs)
{
    return WaitUntil(
        [&] {
            return !IsWindow(window) || IsShown(Control(window, SecondaryButtonId)) ||
                   IsShown(Control(window, ExtensionFolderButtonId));
        },
        timeoutMs);
}

// Windows may refuse SetForegroundWindow to a background process, so it is tried again for up to 5
// seconds and the result is judged by the window actually in front.
bool BringToFront(HWND window)
{
    return WaitUntil(
        [&] {
            if (GetForegroundWindow() != window) {
                SetForegroundWindow(window);
            }
            return GetForegroundWindow() == window;
        },
        5000);
}

// Types into whatever has the keyboard focus, so the target window must be in front first. Shift
// goes down before the key and up after it: four events with shift, two without.
void PressKey(WORD key, bool shift)
{
    std::vector<INPUT> inputs;
    const auto add = [&](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (shift) {
        add(VK_SHIFT, false);
    }
    add(key, false);
    add(key, true);
    if (shift) {
        add(VK_SHIFT, true);
    }
    // One call for the whole sequence, so that no other input can come between its events.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // Queued input cannot be waited for from outside; the window handles a
    // key well within this.
    Sleep(300);
}

// Sends repeats + 1 presses and a single release: 3 repeats give four presses.
void HoldKey(WORD key, int repeats)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // Every press after the first finds the key down already: the system
    // marks it as a repeat, as it does for a held key.
    for (int press = 0; press <= repeats; ++press) {
        SendInput(1, &input, sizeof(INPUT));
        // A longer pause after the first press and short ones after that, like a keyboard's repeat
        // delay and rate.
        Sleep(press == 0 ? 500 : 35);
    }
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
    Sleep(300);
}

// GetFocus sees only the calling thread's own windows, so the focus is read from the state of the
// window's thread.
HWND FocusedControl(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

// Clicks the middle of the control with real pointer events, so the control must not be covered.
// Whether two clicks count as a double click is decided by the system from the gap between them.
void PointerClicks(HWND control, int count, DWORD gapMs)
{
    RECT bounds{};
    GetWindowRect(control, &bounds);
    SetCursorPos((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    Sleep(100);
    const auto click = [] {
        INPUT inputs[2] = {};
        inputs[0].type = INPUT_MOUSE;
        inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs[1].type = INPUT_MOUSE;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, inputs, sizeof(INPUT));
    };
    for (int index = 0; index < count; ++index) {
        // The gap lies between clicks only: 3 clicks have 2 gaps.
        if (index > 0) {
            Sleep(gapMs);
        }
        click();
    }
    Sleep(300);
}

std::string Narrow(const std::wstring& text)
{
    return WideToUtf8(text);
}

}  // namespace vidlark::test

#include "ui/window_input.h"

#include "ui/input_rules.h"

#include <cwchar>
#include <optional>
#include <utility>
#include <vector>

namespace vidlark {
namespace {

bool IsOurs(const UiState& state, HWND target)
{
    return target == state.window || (target != nullptr && IsChild(state.window, target));
}

// Releases are never dropped: a control that took the mouse capture on the
// press (the list, on the double click that leaves its page) lets it go on
// the release, and a release alone presses nothing.
bool IsMousePress(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool IsActionable(HWND control)
{
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
}

bool IsKeyDown(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

// The direct child of the window that holds the focus, if any.
HWND FocusedChild(const UiState& state)
{
    HWND focus = GetFocus();
    if (focus == nullptr || !IsChild(state.window, focus)) {
        return nullptr;
    }
    while (GetParent(focus) != state.window) {
        focus = GetParent(focus);
    }
    return focus;
}

bool IsClass(HWND control, const wchar_t* name)
{
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    return _wcsicmp(className, name) == 0;
}

bool IsPushButton(HWND control)
{
    if (control == nullptr || !IsClass(control, L"BUTTON")) {
        return false;
    }
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

void Press(const UiState& state, HWND button)
{
    if (!IsActionable(button)) {
        return;
    }
    SendMessageW(state.window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void FocusControl(HWND control)
{
    SetFocus(control);
    // As in dialogs: a box reached from the keyboard has its text selected,
    // so typing replaces it.
    if (IsClass(control, L"EDIT")) {
        SendMessageW(control, EM_SETSEL, 0, -1);
    }
}

void MoveFocus(const UiState& state, bool backwards)
{
    std::vector<HWND> controls;
    std::vector<RECT> bounds;
    for (HWND child = GetWindow(state.window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) == 0 || !IsActionable(child)) {
            continue;
        }
        RECT rect{};
        GetWindowRect(child, &rect);
        controls.push_back(child);
        bounds.push_back(rect);
    }
    std::optional<std::size_t> current;
    const HWND focused = FocusedChild(state);
    for (std::size_t index = 0; index < controls.size(); ++index) {
        if (controls[index] == focused) {
            current = index;
        }
    }
    if (const auto next = NextTabStop(bounds, current, backwards)) {
        FocusControl(controls[*next]);
    }
}

// True when the key was consumed.
bool HandleKey(UiState& state, WPARAM key, bool repeated)
{
    switch (key) {
    case VK_TAB:
        if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_MENU)) {
            return false;
        }
        MoveFocus(state, IsKeyDown(VK_SHIFT));
        return true;
    case VK_RETURN: {
        if (repeated || state.busy) {
            return true;
        }
        // As in dialogs, a focused push button is the one Enter presses.
        const HWND focused = FocusedChild(state);
        Press(state, IsPushButton(focused) ? focused : GetDlgItem(state.window, ActionControlId(state.page, false)));
        return true;
    }
    case VK_ESCAPE:
        if (!repeated) {
            // The close box's own path: ignored while busy, never launches.
            SendMessageW(state.window, WM_CLOSE, 0, 0);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

bool PreTranslateInput(UiState& state, const MSG& message)
{
    if (state.window == nullptr || !IsOurs(state, message.hwnd)) {
        return false;
    }
    if (IsMousePress(message.message)) {
        return state.pageChangedAt && IsEchoOfPageChange(message.time, *state.pageChangedAt, GetDoubleClickTime());
    }
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        if (state.focusCuesHidden) {
            SendMessageW(state.window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        }
        // An auto-repeat: bit 30 says the key was already down, where the
        // system sets it (Wine does not); the key not yet released says the
        // same everywhere. Holding Enter must not run through the pages.
        const bool repeated = (message.lParam & (1 << 30)) != 0 || message.wParam == state.heldKey;
        state.heldKey = message.wParam;
        if (message.message == WM_KEYDOWN) {
            return HandleKey(state, message.wParam, repeated);
        }
    }
    if ((message.message == WM_KEYUP || message.message == WM_SYSKEYUP) && message.wParam == state.heldKey) {
        state.heldKey = 0;
    }
    return false;
}

void SettlePage(UiState& state)
{
    state.pageChangedAt = GetTickCount();
    const int id = ActionControlId(state.page, state.busy);
    SetFocus(id != 0 ? GetDlgItem(state.window, id) : state.window);
}

bool KeepFocusAcrossActivation(UiState& state, WORD activation, bool minimized)
{
    if (activation == WA_INACTIVE) {
        state.focusBeforeDeactivation = FocusedChild(state);
        // Its release goes to another window.
        state.heldKey = 0;
        return false;
    }
    if (minimized || state.focusBeforeDeactivation == nullptr) {
        return false;
    }
    HWND target = std::exchange(state.focusBeforeDeactivation, nullptr);
    // The page changed meanwhile (a run ended): its own control then.
    if (!IsActionable(target) || !IsChild(state.window, target)) {
        const int id = ActionControlId(state.page, state.busy);
        target = id != 0 ? GetDlgItem(state.window, id) : nullptr;
    }
    if (!IsActionable(target)) {
        return false;
    }
    SetFocus(target);
    return true;
}

void HideFocusCues(const UiState& state)
{
    // The system's "always show keyboard cues" setting is not consulted:
    // some systems turn it on by default, and a mouse user would then see
    // rings on the buttons.
    SendMessageW(state.window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

void UpdateFocusCues(UiState& state, WPARAM change)
{
    const bool hidden = FocusCuesHiddenAfter(state.focusCuesHidden, change);
    if (hidden == state.focusCuesHidden) {
        return;
    }
    state.focusCuesHidden = hidden;
    for (const HWND control : {state.languageList, state.primaryButton, state.secondaryButton, state.backButton}) {
        if (control != nullptr) {
            InvalidateRect(control, /* lpRect */ nullptr, /* bErase */ TRUE);
        }
    }
}

DRAWITEMSTRUCT WithFocusCues(const UiState& state, DRAWITEMSTRUCT item)
{
    if (state.focusCuesHidden) {
        item.itemState |= ODS_NOFOCUSRECT;
    }
    return item;
}

}  // namespace vidlark

#include "ui/focus_ring.h"

#include "base/unique_handle.h"
#include "ui/paint_rules.h"
#include "ui/window_layout.h"

#include <commctrl.h>

#include <cwchar>

namespace vidlark {
namespace {

constexpr UINT_PTR FocusRingSubclassId = 1;

bool IsSystemButton(HWND control)
{
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return _wcsicmp(className, L"Button") == 0 && type != BS_OWNERDRAW;
}

bool IsPushButton(HWND control)
{
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Inside a push button the ring takes the button's own text colour, which
// the system keeps readable on its face; a check box lies on the page, and
// its ring is the page's focus colour.
void DrawRing(const UiState& state, HWND control)
{
    const HDC context = GetDC(control);
    if (!context) {
        return;
    }
    RECT bounds{};
    GetClientRect(control, &bounds);
    const bool pushButton = IsPushButton(control);
    if (pushButton) {
        const int inset = ScaleForDpi(FocusRingInset, state.dpi);
        InflateRect(&bounds, -inset, -inset);
    }
    const UniquePen pen(CreatePen(PS_INSIDEFRAME, ScaleForDpi(FocusRingWidth, state.dpi),
                                  pushButton ? GetSysColor(COLOR_BTNTEXT) : state.palette.focusRing));
    const HGDIOBJ previousPen = SelectObject(context, pen.Get());
    const HGDIOBJ previousBrush = SelectObject(context, GetStockObject(NULL_BRUSH));
    Rectangle(context, bounds.left, bounds.top, bounds.right, bounds.bottom);
    SelectObject(context, previousBrush);
    SelectObject(context, previousPen);
    ReleaseDC(control, context);
}

LRESULT CALLBACK FocusRingProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR data)
{
    const auto& state = *reinterpret_cast<const UiState*>(data);
    switch (message) {
    case WM_PAINT: {
        const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
        if (GetFocus() == control && !state.focusCuesHidden) {
            DrawRing(state, control);
        }
        return result;
    }
    // These paint part of the control at once, outside WM_PAINT: a whole
    // repaint puts the ring on, or takes it off, with everything else.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case BM_SETSTATE:
    case BM_SETCHECK: {
        const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
        InvalidateRect(control, /* lpRect */ nullptr, /* bErase */ TRUE);
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, FocusRingProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void AddFocusRing(UiState& state, HWND control)
{
    if (control && IsSystemButton(control)) {
        SetWindowSubclass(control, FocusRingProc, FocusRingSubclassId, reinterpret_cast<DWORD_PTR>(&state));
    }
}

void RedrawFocusedControl(const UiState& state)
{
    const HWND focused = GetFocus();
    if (focused && IsChild(state.window, focused)) {
        InvalidateRect(focused, /* lpRect */ nullptr, /* bErase */ TRUE);
    }
}

}  // namespace vidlark

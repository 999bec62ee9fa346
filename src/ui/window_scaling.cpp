#include "ui/window_scaling.h"

#include "base/unique_handle.h"
#include "ui/window_theme.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <string>

namespace vidlark {
namespace {

// The language list's rows at 96 DPI.
constexpr int LanguageItemHeight = 30;

RECT FrameForDpi(DWORD style, int dpi)
{
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, style, /* bMenu */ FALSE, /* dwExStyle */ 0, static_cast<UINT>(dpi));
    return frame;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// Static texts are the boxes that hold status, failure and instruction
// texts; only a visible one asks for room.
bool GrowsWithItsText(HWND control)
{
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    const DWORD style = StyleOf(control);
    return (style & WS_VISIBLE) && _wcsicmp(className, L"Static") == 0 && (style & SS_TYPEMASK) == SS_LEFT;
}

// The line breaking of a left-aligned static text, as the control itself
// draws it.
UINT StaticTextFormat(DWORD style)
{
    UINT format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
    if (style & SS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    if (style & SS_EDITCONTROL) {
        format |= DT_EDITCONTROL;
    }
    return format;
}

int TextHeightWithFont(HWND textControl, HFONT font, int width)
{
    const int length = GetWindowTextLengthW(textControl);
    if (length <= 0) {
        return 0;
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(GetWindowTextW(textControl, text.data(), length + 1), 0)));
    const HDC context = GetDC(textControl);
    if (!context) {
        return 0;
    }
    const HGDIOBJ previousFont = SelectObject(context, font);
    RECT bounds{0, 0, width, 0};
    DrawTextW(context, text.data(), static_cast<int>(text.size()), &bounds,
              StaticTextFormat(StyleOf(textControl)) | DT_CALCRECT);
    SelectObject(context, previousFont);
    ReleaseDC(textControl, context);
    return bounds.bottom - bounds.top;
}

// The page at `dpi`, its texts measured in `font`.
PageLayout LayOutAt(const UiState& state, int dpi, HFONT font)
{
    std::vector<LayoutItem> items;
    for (const PlacedControl& placed : state.placed) {
        LayoutItem item{placed.design};
        if (GrowsWithItsText(placed.control)) {
            item.neededHeight = TextHeightWithFont(placed.control, font, ScaleBounds(placed.design, dpi).width);
        }
        items.push_back(item);
    }
    return LayOutPage(items, state.designClient, dpi);
}

// The frame is the system's and follows the monitor, whatever the page's
// own scale.
SIZE OuterSize(const UiState& state, SIZE client)
{
    RECT outer{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&outer, StyleOf(state.window), /* bMenu */ FALSE, /* dwExStyle */ 0,
                             static_cast<UINT>(state.monitorDpi));
    return {outer.right - outer.left, outer.bottom - outer.top};
}

std::optional<RECT> WorkAreaOf(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return std::nullopt;
    }
    return monitor.rcWork;
}

// The largest DPI up to the monitor's at which the page fits the work area.
int FittingLayoutDpi(const UiState& state, const RECT& workArea)
{
    const SIZE available{workArea.right - workArea.left, workArea.bottom - workArea.top};
    return FittingDpi(state.monitorDpi, available, [&state](int dpi) {
        if (dpi == state.dpi) {
            return OuterSize(state, LayOutAt(state, dpi, state.font.Get()).client);
        }
        const UniqueFont font = CreateWindowFont(dpi);
        return OuterSize(state, LayOutAt(state, dpi, font.Get()).client);
    });
}

void MoveIfChanged(HWND control, const Bounds& bounds)
{
    RECT current{};
    GetWindowRect(control, &current);
    MapWindowPoints(/* hWndFrom */ nullptr, GetParent(control), reinterpret_cast<POINT*>(&current), 2);
    const Bounds now{current.left, current.top, current.right - current.left, current.bottom - current.top};
    if (now != bounds) {
        SetWindowPos(control, /* hWndInsertAfter */ nullptr, bounds.x, bounds.y, bounds.width, bounds.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Sizes the window for the client area, then moves it back inside the work
// area if the new size reaches past it (under the task bar, for one).
void SizeWindow(const UiState& state, SIZE client, const std::optional<RECT>& workArea)
{
    const HWND window = state.window;
    const SIZE outer = OuterSize(state, client);
    RECT current{};
    GetWindowRect(window, &current);
    if (current.right - current.left != outer.cx || current.bottom - current.top != outer.cy) {
        SetWindowPos(window, /* hWndInsertAfter */ nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        GetWindowRect(window, &current);
    }
    if (!workArea) {
        return;
    }
    const POINT topLeft = KeepInsideWorkArea(current, *workArea);
    if (topLeft.x != current.left || topLeft.y != current.top) {
        SetWindowPos(window, /* hWndInsertAfter */ nullptr, topLeft.x, topLeft.y, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

}  // namespace

int WindowDpi(HWND window)
{
    const UINT dpi = GetDpiForWindow(window);
    return dpi ? static_cast<int>(dpi) : DesignDpi;
}

SIZE DesignClientOf(SIZE designOuter, DWORD style)
{
    const RECT frame = FrameForDpi(style, DesignDpi);
    return {designOuter.cx - (frame.right - frame.left), designOuter.cy - (frame.bottom - frame.top)};
}

SIZE OuterSizeForDpi(SIZE designClient, DWORD style, int dpi)
{
    const RECT frame = FrameForDpi(style, dpi);
    return {ScaleForDpi(designClient.cx, dpi) + (frame.right - frame.left),
            ScaleForDpi(designClient.cy, dpi) + (frame.bottom - frame.top)};
}

void PlaceControl(UiState& state, HWND control, Bounds design)
{
    if (!control) {
        return;
    }
    bool known = false;
    for (PlacedControl& placed : state.placed) {
        if (placed.control == control) {
            placed.design = design;
            known = true;
        }
    }
    if (!known) {
        state.placed.push_back({control, design});
    }
    MoveIfChanged(control, ScaleBounds(design, state.dpi));
}

void SetLanguageItemHeight(const UiState& state)
{
    SendMessageW(state.languageList, LB_SETITEMHEIGHT, 0, ScaleForDpi(LanguageItemHeight, state.dpi));
}

void UseLayoutDpi(UiState& state, int dpi)
{
    state.dpi = dpi;
    // The controls still draw with the old font until they have the new one.
    UniqueFont previousFont = std::move(state.font);
    state.font = CreateWindowFont(dpi);
    for (const PlacedControl& placed : state.placed) {
        SendMessageW(placed.control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.Get()), /* redraw */ FALSE);
    }
    SetLanguageItemHeight(state);
}

void LayOutWindow(UiState& state)
{
    if (state.designClient.cx <= 0 || state.designClient.cy <= 0) {
        return;
    }
    const std::optional<RECT> workArea = WorkAreaOf(state.window);
    // Started from the monitor's DPI every time: a page that shrank (a
    // shorter status) gets its full size back.
    const int dpi = workArea ? FittingLayoutDpi(state, *workArea) : state.monitorDpi;
    const bool rescaled = dpi != state.dpi;
    if (rescaled) {
        UseLayoutDpi(state, dpi);
    }
    const PageLayout layout = LayOutAt(state, state.dpi, state.font.Get());
    for (size_t index = 0; index < state.placed.size(); ++index) {
        MoveIfChanged(state.placed[index].control, layout.controls[index]);
    }
    SizeWindow(state, layout.client, workArea);
    if (rescaled) {
        RedrawWindow(state.window, /* lprcUpdate */ nullptr, /* hrgnUpdate */ nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

int TextHeight(HWND textControl, int width)
{
    return TextHeightWithFont(textControl, reinterpret_cast<HFONT>(SendMessageW(textControl, WM_GETFONT, 0, 0)),
                              width);
}

}  // namespace vidlark

#include "ui/window_theme.h"

#include "base/unique_handle.h"
#include "ui/paint_rules.h"
#include "ui/window_layout.h"
#include "ui/window_scaling.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <uxtheme.h>

namespace vidlark {
namespace {

// The attribute numbers, spelled out: older SDK headers lack some of them.
constexpr DWORD ImmersiveDarkModeAttribute = 20;
// Windows 10 builds before 20H1 knew the same setting under this number.
constexpr DWORD ImmersiveDarkModeAttributeBefore20H1 = 19;
constexpr DWORD CaptionColorAttribute = 35;
constexpr DWORD TextColorAttribute = 36;

// Label buffers of the owner-drawn controls: 127 characters and the null.
constexpr int LabelBufferSize = 128;

HRESULT SetWindowAttribute(HWND window, DWORD attribute, DWORD value)
{
    return DwmSetWindowAttribute(window, attribute, &value, sizeof(value));
}

// Selects a GDI object into a context for one scope and restores the old one.
class SelectedObject {
public:
    SelectedObject(HDC context, HGDIOBJ object) : context_(context), previous_(SelectObject(context, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { SelectObject(context_, previous_); }

private:
    HDC context_;
    HGDIOBJ previous_;
};

HFONT ControlFont(HWND control)
{
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

// The focused control, while focus cues are shown (the window leaves
// ODS_NOFOCUSRECT out once a key has been used).
bool ShowsFocusRing(UINT itemState)
{
    return (itemState & ODS_FOCUS) != 0 && (itemState & ODS_NOFOCUSRECT) == 0;
}

// A light rounded ring just inside `bounds`: the system's dotted focus
// rectangle would hardly show on the dark fills.
void DrawFocusRing(HDC context, RECT bounds, int dpi)
{
    const int inset = ScaleForDpi(FocusRingInset, dpi);
    InflateRect(&bounds, -inset, -inset);
    UniquePen pen(CreatePen(PS_INSIDEFRAME, ScaleForDpi(FocusRingWidth, dpi), FocusRingColor));
    SelectedObject selectedPen(context, pen.Get());
    SelectedObject selectedBrush(context, GetStockObject(NULL_BRUSH));
    const int corner = ScaleForDpi(6, dpi);
    RoundRect(context, bounds.left, bounds.top, bounds.right, bounds.bottom, corner, corner);
}

}  // namespace

void RequestDarkTitleBar(const WindowAttributeSetter& setAttribute)
{
    if (FAILED(setAttribute(ImmersiveDarkModeAttribute, TRUE))) {
        setAttribute(ImmersiveDarkModeAttributeBefore20H1, TRUE);
    }
    setAttribute(CaptionColorAttribute, BackgroundColor);
    setAttribute(TextColorAttribute, TextColor);
}

void SetUpTheme(UiState& state)
{
    RequestDarkTitleBar(
        [window = state.window](DWORD attribute, DWORD value) { return SetWindowAttribute(window, attribute, value); });

    state.backgroundBrush.Reset(CreateSolidBrush(BackgroundColor));
    state.panelBrush.Reset(CreateSolidBrush(PanelColor));

    // The monitor's DPI, not the device context's: a per-monitor aware
    // window on a second monitor would otherwise get the primary one's.
    state.dpi = WindowDpi(state.window);
    state.font = CreateWindowFont(state.dpi);
}

UniqueFont CreateWindowFont(int dpi)
{
    return UniqueFont(CreateFontW(FontHeightForDpi(dpi), /* cWidth */ 0, /* cEscapement */ 0, /* cOrientation */ 0,
                                  FW_NORMAL, /* bItalic */ FALSE, /* bUnderline */ FALSE, /* bStrikeOut */ FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
}

void DeleteDrawingObjects(UiState& state)
{
    state.font.Reset();
    state.backgroundBrush.Reset();
    state.panelBrush.Reset();
}

void SetProgressBarColors(HWND progressBar)
{
    SendMessageW(progressBar, PBM_SETBARCOLOR, 0, AccentColor);
    SendMessageW(progressBar, PBM_SETBKCOLOR, 0, SelectedItemColor);
}

void ApplyControlThemes(const UiState& state)
{
    SetWindowTheme(state.languageList, L"DarkMode_Explorer", /* pszSubIdList */ nullptr);
    SetWindowTheme(state.progressBar, L"", L"");
    // Some systems (Wine among them) take empty names as "no preference" and
    // keep the theme; a class list that names no class turns it off there too.
    if (GetWindowTheme(state.progressBar)) {
        SetWindowTheme(state.progressBar, L" ", L" ");
    }
}

HICON LoadSetupIcon(HINSTANCE instance, int widthMetric, int heightMetric)
{
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_SHARED));
}

void SetWindowIcons(HWND window)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadSetupIcon(instance, SM_CXICON, SM_CYICON)));
    SendMessageW(window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadSetupIcon(instance, SM_CXSMICON, SM_CYSMICON)));
}

LRESULT EraseBackground(const UiState& state, HDC context)
{
    RECT client{};
    GetClientRect(state.window, &client);
    FillRect(context, &client, state.backgroundBrush.Get());
    return 1;
}

LRESULT ColorStatic(const UiState& state, HDC context)
{
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, TextColor);
    return reinterpret_cast<LRESULT>(state.backgroundBrush.Get());
}

LRESULT ColorListBox(const UiState& state, HDC context)
{
    SetBkColor(context, PanelColor);
    SetTextColor(context, TextColor);
    return reinterpret_cast<LRESULT>(state.panelBrush.Get());
}

bool DrawItem(const DRAWITEMSTRUCT& item)
{
    switch (item.CtlID) {
    case LanguageListId:
        DrawListItem(item);
        return true;
    case PrimaryButtonId:
    case SecondaryButtonId:
        DrawButton(item, item.CtlID == PrimaryButtonId);
        return true;
    default:
        return false;
    }
}

void DrawListItem(const DRAWITEMSTRUCT& item)
{
    {
        UniqueBrush fill(CreateSolidBrush((item.itemState & ODS_SELECTED) ? SelectedItemColor : PanelColor));
        FillRect(item.hDC, &item.rcItem, fill.Get());
    }

    LRESULT index = static_cast<int>(item.itemID);
    if (index == -1) {
        index = SendMessageW(item.hwndItem, LB_GETCURSEL, 0, 0);
    }
    wchar_t text[LabelBufferSize] = {};
    // The items are fixed and short; a longer one would not fit the buffer.
    if (index >= 0 && SendMessageW(item.hwndItem, LB_GETTEXTLEN, index, 0) < LabelBufferSize) {
        SendMessageW(item.hwndItem, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    }

    const int dpi = WindowDpi(item.hwndItem);
    RECT textBounds = item.rcItem;
    textBounds.left += ScaleForDpi(12, dpi);
    textBounds.right -= ScaleForDpi(10, dpi);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, TextColor);
    SelectedObject font(item.hDC, ControlFont(item.hwndItem));
    DrawTextW(item.hDC, text, -1, &textBounds, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

    if (ShowsFocusRing(item.itemState)) {
        DrawFocusRing(item.hDC, item.rcItem, dpi);
    }
}

void DrawButton(const DRAWITEMSTRUCT& item, bool primary)
{
    const int dpi = WindowDpi(item.hwndItem);
    RECT bounds = item.rcItem;
    const int margin = ScaleForDpi(1, dpi);
    InflateRect(&bounds, -margin, -margin);
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const ButtonColors colors = ColorsForButton(primary, disabled, pressed);

    {
        // The button erased itself with the system's button face before this
        // call; the margin and the rounded corners must show the window instead.
        UniqueBrush window(CreateSolidBrush(BackgroundColor));
        FillRect(item.hDC, &item.rcItem, window.Get());

        UniqueBrush fill(CreateSolidBrush(colors.fill));
        UniquePen border(CreatePen(PS_SOLID, ScaleForDpi(1, dpi), colors.border));
        SelectedObject selectedPen(item.hDC, border.Get());
        SelectedObject selectedBrush(item.hDC, fill.Get());
        const int corner = ScaleForDpi(8, dpi);
        RoundRect(item.hDC, bounds.left, bounds.top, bounds.right, bounds.bottom, corner, corner);
    }
    if (ShowsFocusRing(item.itemState)) {
        DrawFocusRing(item.hDC, bounds, dpi);
    }

    std::wstring label = ButtonLabel(item.hwndItem);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, colors.text);
    SelectedObject font(item.hDC, ControlFont(item.hwndItem));
    DrawTextW(item.hDC, label.data(), static_cast<int>(label.size()), &bounds,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

std::wstring ButtonLabel(HWND button)
{
    // At most 127 characters: a longer label is cut, not wrapped.
    wchar_t label[LabelBufferSize] = {};
    const int length = GetWindowTextW(button, label, LabelBufferSize);
    return std::wstring(label, length > 0 ? length : 0);
}

}  // namespace vidlark

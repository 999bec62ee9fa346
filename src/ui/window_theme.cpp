#include "ui/window_theme.h"

#include "base/unique_handle.h"
#include "ui/color_scheme.h"
#include "ui/paint_rules.h"
#include "ui/window_layout.h"
#include "ui/window_scaling.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <uxtheme.h>

#include <cstring>

namespace vidlark {
namespace {

// The attribute numbers, spelled out: older SDK headers lack some of them.
constexpr DWORD ImmersiveDarkModeAttribute = 20;
// Windows 10 builds before 20H1 knew the same setting under this number.
constexpr DWORD ImmersiveDarkModeAttributeBefore20H1 = 19;
constexpr DWORD CaptionColorAttribute = 35;
constexpr DWORD TextColorAttribute = 36;
// Hands the caption and its text back to the system's colours.
constexpr DWORD DefaultColor = 0xFFFFFFFF;

// Label buffers of the owner-drawn controls: 127 characters and the null.
constexpr int LabelBufferSize = 128;

// The selected language's bar, left of the text (which starts 12 pixels in);
// sizes at 96 DPI.
constexpr int SelectionMarkLeft = 4;
constexpr int SelectionMarkWidth = 4;
constexpr int SelectionMarkInset = 6;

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
void DrawFocusRing(HDC context, RECT bounds, int dpi, COLORREF color)
{
    const int inset = ScaleForDpi(FocusRingInset, dpi);
    InflateRect(&bounds, -inset, -inset);
    UniquePen pen(CreatePen(PS_INSIDEFRAME, ScaleForDpi(FocusRingWidth, dpi), color));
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
    const Palette palette = DarkPalette();
    setAttribute(CaptionColorAttribute, palette.background);
    setAttribute(TextColorAttribute, palette.text);
}

void RequestSystemTitleBar(const WindowAttributeSetter& setAttribute)
{
    if (FAILED(setAttribute(ImmersiveDarkModeAttribute, FALSE))) {
        setAttribute(ImmersiveDarkModeAttributeBefore20H1, FALSE);
    }
    setAttribute(CaptionColorAttribute, DefaultColor);
    setAttribute(TextColorAttribute, DefaultColor);
}

void SetUpTheme(UiState& state)
{
    ApplyColorScheme(state, ReadColorScheme());

    // The monitor's DPI, not the device context's: a per-monitor aware
    // window on a second monitor would otherwise get the primary one's.
    state.monitorDpi = WindowDpi(state.window);
    state.dpi = state.monitorDpi;
    state.font = CreateWindowFont(state.dpi);
}

void ApplyColorScheme(UiState& state, const ColorScheme& scheme)
{
    state.highContrast = scheme.highContrast;
    state.palette = PaletteFor(scheme);
    const WindowAttributeSetter setAttribute = [window = state.window](DWORD attribute, DWORD value) {
        return SetWindowAttribute(window, attribute, value);
    };
    // In high contrast the title bar is the system's, in the user's colours.
    if (scheme.highContrast) {
        RequestSystemTitleBar(setAttribute);
    } else {
        RequestDarkTitleBar(setAttribute);
    }
    state.backgroundBrush.Reset(CreateSolidBrush(state.palette.background));
    state.panelBrush.Reset(CreateSolidBrush(state.palette.panel));
    if (state.progressBar) {
        SetProgressBarColors(state);
    }
}

void RefreshColorScheme(UiState& state)
{
    const ColorScheme scheme = ReadColorScheme();
    const Palette palette = PaletteFor(scheme);
    if (scheme.highContrast == state.highContrast && std::memcmp(&palette, &state.palette, sizeof(palette)) == 0) {
        return;
    }
    ApplyColorScheme(state, scheme);
    RedrawWindow(state.window, /* lprcUpdate */ nullptr, /* hrgnUpdate */ nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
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

void SetProgressBarColors(const UiState& state)
{
    SendMessageW(state.progressBar, PBM_SETBARCOLOR, 0, state.palette.progress);
    SendMessageW(state.progressBar, PBM_SETBKCOLOR, 0, state.palette.progressTrack);
}

void ApplyControlThemes(const UiState& state)
{
    if (!state.highContrast) {
        SetWindowTheme(state.languageList, L"DarkMode_Explorer", /* pszSubIdList */ nullptr);
    }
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
    SetTextColor(context, state.palette.text);
    return reinterpret_cast<LRESULT>(state.backgroundBrush.Get());
}

LRESULT ColorListBox(const UiState& state, HDC context)
{
    SetBkColor(context, state.palette.panel);
    SetTextColor(context, state.palette.text);
    return reinterpret_cast<LRESULT>(state.panelBrush.Get());
}

bool DrawItem(const UiState& state, const DRAWITEMSTRUCT& item)
{
    switch (item.CtlID) {
    case LanguageListId:
        DrawListItem(state, item);
        return true;
    case PrimaryButtonId:
    case SecondaryButtonId:
    case BackButtonId:
        DrawButton(state, item, item.CtlID == PrimaryButtonId);
        return true;
    default:
        return false;
    }
}

void DrawListItem(const UiState& state, const DRAWITEMSTRUCT& item)
{
    const Palette& palette = state.palette;
    const int dpi = state.dpi;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    {
        UniqueBrush fill(CreateSolidBrush(selected ? palette.selectedItem : palette.panel));
        FillRect(item.hDC, &item.rcItem, fill.Get());
    }
    if (selected) {
        // Not by its shade alone: the selected row also carries a bar, which
        // a reader who cannot tell the two shades apart still sees.
        UniqueBrush mark(CreateSolidBrush(palette.selectionMark));
        const RECT bar{item.rcItem.left + ScaleForDpi(SelectionMarkLeft, dpi),
                       item.rcItem.top + ScaleForDpi(SelectionMarkInset, dpi),
                       item.rcItem.left + ScaleForDpi(SelectionMarkLeft + SelectionMarkWidth, dpi),
                       item.rcItem.bottom - ScaleForDpi(SelectionMarkInset, dpi)};
        FillRect(item.hDC, &bar, mark.Get());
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

    RECT textBounds = item.rcItem;
    textBounds.left += ScaleForDpi(12, dpi);
    textBounds.right -= ScaleForDpi(10, dpi);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, selected ? palette.selectedText : palette.text);
    SelectedObject font(item.hDC, ControlFont(item.hwndItem));
    DrawTextW(item.hDC, text, -1, &textBounds, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

    if (ShowsFocusRing(item.itemState)) {
        DrawFocusRing(item.hDC, item.rcItem, dpi, palette.focusRing);
    }
}

void DrawButton(const UiState& state, const DRAWITEMSTRUCT& item, bool primary)
{
    const int dpi = state.dpi;
    RECT bounds = item.rcItem;
    const int margin = ScaleForDpi(1, dpi);
    InflateRect(&bounds, -margin, -margin);
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const ButtonColors colors = ColorsForButton(state.palette, primary, disabled, pressed);

    {
        // The button erased itself with the system's button face before this
        // call; the margin and the rounded corners must show the window instead.
        UniqueBrush window(CreateSolidBrush(state.palette.background));
        FillRect(item.hDC, &item.rcItem, window.Get());

        UniqueBrush fill(CreateSolidBrush(colors.fill));
        UniquePen border(CreatePen(PS_SOLID, ScaleForDpi(1, dpi), colors.border));
        SelectedObject selectedPen(item.hDC, border.Get());
        SelectedObject selectedBrush(item.hDC, fill.Get());
        const int corner = ScaleForDpi(8, dpi);
        RoundRect(item.hDC, bounds.left, bounds.top, bounds.right, bounds.bottom, corner, corner);
    }
    if (ShowsFocusRing(item.itemState)) {
        DrawFocusRing(item.hDC, bounds, dpi, state.palette.focusRing);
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

#pragma once

#include "ui/ui_state.h"

#include <windows.h>

#include <functional>
#include <string>

namespace vidlark {

// Dark title bar requests, the two brushes and the one font; run first on
// WM_CREATE, before any control exists.
void SetUpTheme(UiState& state);

// Sets one window manager attribute of the window to a 32-bit value.
using WindowAttributeSetter = std::function<HRESULT(DWORD attribute, DWORD value)>;

// Asks for dark mode (under its older number where the current one is
// refused) and for the title bar's colours. Refusals are not errors: the
// title bar then keeps the system's look.
void RequestDarkTitleBar(const WindowAttributeSetter& setAttribute);

// The one font of all controls: 10 points at `dpi`.
UniqueFont CreateWindowFont(int dpi);

// Deletes the font and brushes (on WM_DESTROY).
void DeleteDrawingObjects(UiState& state);

// The progress bar draws in the accent colour on the selected-item colour.
void SetProgressBarColors(HWND progressBar);

// A dark scroll bar for the list; no visual style for the progress bar, so
// that its own colours apply. Everything else keeps the system theme.
void ApplyControlThemes(const UiState& state);

// Icon resource 1 of `instance` at the size the two system metrics give.
HICON LoadSetupIcon(HINSTANCE instance, int widthMetric, int heightMetric);

// The executable's icon as the window's large and small icon.
void SetWindowIcons(HWND window);

LRESULT EraseBackground(const UiState& state, HDC context);
LRESULT ColorStatic(const UiState& state, HDC context);
LRESULT ColorListBox(const UiState& state, HDC context);

// Paints the language list's items and the two owner-drawn buttons; false
// for any other control.
bool DrawItem(const DRAWITEMSTRUCT& item);

void DrawButton(const DRAWITEMSTRUCT& item, bool primary);

// The text an owner-drawn button shows: its first 127 characters.
std::wstring ButtonLabel(HWND button);
void DrawListItem(const DRAWITEMSTRUCT& item);

}  // namespace vidlark

#pragma once

#include "ui/ui_state.h"

#include <windows.h>

namespace vidlark {

// The window's side of the layout: children placed where they belong at 96
// DPI are scaled to the DPI of the window's monitor, texts that need more
// lines than their boxes have get them, and the window is sized to fit.

// The DPI of the monitor the window is on; 96 where the system cannot say.
int WindowDpi(HWND window);

// The client size at 96 DPI of a window of `style` whose outer size at 96
// DPI is `designOuter`.
SIZE DesignClientOf(SIZE designOuter, DWORD style);

// The outer size of a window of `style` at `dpi` whose client area is
// `designClient` at 96 DPI.
SIZE OuterSizeForDpi(SIZE designClient, DWORD style, int dpi);

// Places a child where it belongs at 96 DPI, scaled to the window's DPI, and
// keeps that place for every later layout (a DPI change included).
void PlaceControl(UiState& state, HWND control, Bounds design);

// The language list's row height at the layout's DPI.
void SetLanguageItemHeight(const UiState& state);

// Lays the page out at `dpi` from now on: a font made for it on every
// placed control, and the list's rows.
void UseLayoutDpi(UiState& state, int dpi);

// Lays the page out again: every placed child scaled, text boxes grown for
// their texts, the client area sized to match, and the window kept inside
// the work area of its monitor. Where the page would not fit the work area
// at the monitor's DPI, it is laid out, font and all, at the largest smaller
// one at which it does (96 at the least).
void LayOutWindow(UiState& state);

// The height a text control's current text needs at `width`, with its own
// font and line-breaking style; 0 for an empty text.
int TextHeight(HWND textControl, int width);

}  // namespace vidlark

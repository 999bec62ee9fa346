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

// Lays the page out again: every placed child scaled, text boxes grown for
// their texts, the client area sized to match, and the window kept inside
// the work area of its monitor.
void LayOutWindow(UiState& state);

// The height a text control's current text needs at `width`, with its own
// font and line-breaking style; 0 for an empty text.
int TextHeight(HWND textControl, int width);

}  // namespace vidlark

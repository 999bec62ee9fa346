#pragma once

#include "ui/ui_state.h"

#include <windows.h>

namespace vidlark {

// Sees every queued message before it is dispatched. Tab and Shift+Tab move
// the focus, Enter presses the page's action, Escape closes as the close box
// does, and the first key shows the focus cues. Mouse presses that belong to
// the click that changed the page are dropped. True when the message was
// consumed.
bool PreTranslateInput(UiState& state, const MSG& message);

// After every page change: remembers when it happened and puts the focus on
// the control the user acts on next (the page's action, or the window itself
// while a run is busy).
void SettlePage(UiState& state);

// Follows a WM_ACTIVATE: remembers the focused control when the window is
// deactivated and gives it the focus back when the window is activated
// again, as dialogs do (the default processing would focus the window
// itself, where the arrow keys do nothing and no focus ring shows). True
// when the focus was put back and the default processing must not run.
bool KeepFocusAcrossActivation(UiState& state, WORD activation, bool minimized);

// Focus cues start hidden: a mouse user sees no focus rectangles until a
// key is used.
void HideFocusCues(const UiState& state);

// Follows a WM_CHANGEUISTATE or WM_UPDATEUISTATE and repaints the
// owner-drawn controls when the cues come or go.
void UpdateFocusCues(UiState& state, WPARAM change);

// The owner-draw request as the window's focus cues want it drawn.
DRAWITEMSTRUCT WithFocusCues(const UiState& state, DRAWITEMSTRUCT item);

}  // namespace vidlark

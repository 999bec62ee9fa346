#pragma once

#include "ui/ui_state.h"

#include <windows.h>

namespace vidlark {

// The system's own controls (the folder box's "Browse...", the check boxes,
// the finish page's button) show focus only as a faint dotted rectangle,
// which hardly shows on the dark page. These draw a solid ring in them
// while they have the focus and focus cues are shown. Other controls (the
// owner-drawn ones draw their own ring) are left as they are.
void AddFocusRing(UiState& state, HWND control);

// Repaints the focused control once focus cues appear or go.
void RedrawFocusedControl(const UiState& state);

}  // namespace vidlark

#pragma once

#include "ui/ui_state.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vidlark {

// The control a user acts on next on the page: Enter presses it, and a page
// change puts the focus on it. 0 while a run is busy: nothing to act on.
int ActionControlId(SetupPage page, bool busy);

// The tab stop after `current` (or before it, going backwards) in reading
// order: top to bottom, then left to right, wrapping around. Without a
// current stop, the first one (or the last, going backwards). `stops` are
// the controls' rectangles in any order; the result indexes into them.
std::optional<std::size_t> NextTabStop(const std::vector<RECT>& stops, std::optional<std::size_t> current,
                                       bool backwards);

// A mouse press stamped `messageTime` that reaches the window within the
// double-click time after a page change (or was queued before it) belongs to
// the click that changed the page, not to the control now under the pointer.
bool IsEchoOfPageChange(DWORD messageTime, DWORD pageChangedAt, UINT doubleClickTime);

// Whether focus cues are hidden after a WM_CHANGEUISTATE or WM_UPDATEUISTATE
// with this wParam, given whether they were hidden before.
bool FocusCuesHiddenAfter(bool hidden, WPARAM change);

}  // namespace vidlark

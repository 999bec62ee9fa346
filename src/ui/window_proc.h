#pragma once

#include <windows.h>

namespace vidlark {

// The setup window's procedure: user input, the worker's two messages and
// the painting messages. An exception from a handler ends the window and is
// kept in the state for RunSetupWindow to throw again.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vidlark

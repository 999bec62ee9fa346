#pragma once

#include "bootstrap/options.h"

#include <windows.h>

namespace vidlark {

// Shows the setup wizard and returns when it has been closed.
void RunSetupWindow(HINSTANCE instance, Options options);

}  // namespace vidlark

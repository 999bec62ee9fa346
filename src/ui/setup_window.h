#pragma once

#include "base/options.h"
#include "install/setup_job.h"

#include <windows.h>

namespace vidlark {

inline constexpr const wchar_t* SetupWindowClassName = L"VidlarkBootstrapperWindow";

// Shows the setup wizard and returns 0 when it has been closed; in passive
// mode (options.passive) returns the exit code of the run instead. Throws
// BootstrapException when the window cannot be made, and rethrows what
// escaped a message handler after the window has ended. Every run's job gets
// `handOver`.
int RunSetupWindow(HINSTANCE instance, Options options, HandOver handOver = {});

}  // namespace vidlark

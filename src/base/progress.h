#pragma once

#include <functional>
#include <string>

namespace vidlark {

// One progress report: a percentage and a status text. Silent runs pass a
// callback that does nothing; the window posts each report to its thread.
using ProgressCallback = std::function<void(int percent, const std::wstring& status)>;

}  // namespace vidlark

#pragma once

#include <string>

namespace vidlark {

// Runs a program as the current user with its standard output and error
// captured in "%TEMP%\Vidlark-setup-runtime.log" (truncated first), waits for
// it without a time limit and returns its exit code. When the log cannot be
// opened the program still runs, without captured output.
unsigned long RunSetupProgram(const std::wstring& programPath, const std::wstring& arguments);

}  // namespace vidlark

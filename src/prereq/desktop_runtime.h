#pragma once

#include "bootstrap/options.h"
#include "install/progress.h"

#include <string>

namespace vidlark {

// Makes sure the .NET Desktop Runtime 10 is present: detects it and, when it
// is missing (or forced), downloads, verifies and installs it in up to three
// attempts. In the runtime-download test mode it stops after verification.
void EnsureDesktopRuntime(const Options& options, const std::wstring& tempFolder, const ProgressCallback& progress);

}  // namespace vidlark

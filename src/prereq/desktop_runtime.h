#pragma once

#include "base/options.h"
#include "base/progress.h"

#include <string>
#include <utility>

namespace vidlark {

// Makes sure the .NET Desktop Runtime 10 is present: detects it and, when it
// is missing (or forced), downloads, verifies and installs it in up to three
// attempts. In the runtime-download test mode it stops after verification.
void EnsureDesktopRuntime(const Options& options, const std::wstring& tempFolder, const ProgressCallback& progress);

// The shell verb and the arguments the runtime installer is started with.
struct RuntimeInstallerStart {
    const wchar_t* verb;
    const wchar_t* parameters;
};
RuntimeInstallerStart RuntimeInstallerStartOf();

// The report made while the installer downloads in the given attempt: the
// percentage mapped into 15..70 and the attempt text with the download's own
// percentage.
std::pair<int, std::wstring> RuntimeDownloadReport(const std::wstring& language, int attempt, int downloadPercent);

}  // namespace vidlark

#pragma once

#include "bootstrap/options.h"
#include "install/progress.h"

#include <string>

namespace vidlark {

// Install and repair alike: stage and check the payload, make sure of WebView2,
// stop running copies, migrate legacy data, copy the application and the setup
// program into `installFolder`, register hosts, write the manifests, the
// Add/Remove Programs entry and the shortcuts, clean up the legacy product and
// start the application when asked. Nothing is undone on failure; running
// the flow again completes it.
void RunInstallFlow(const Options& options, const std::wstring& installFolder, const std::wstring& tempFolder,
                    const ProgressCallback& progress);

}  // namespace vidlark

#pragma once

#include "install/progress.h"

#include <string>

namespace vidlark {

// Makes sure the WebView2 runtime is registered, downloading and running its
// bootstrapper into `downloadFolder` when it is not.
void EnsureWebView(const std::wstring& downloadFolder, const ProgressCallback& progress);

}  // namespace vidlark

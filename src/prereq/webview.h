#pragma once

#include "base/progress.h"

#include <string>

namespace vidlark {

// The downloaded bootstrapper, in the job's temporary folder.
inline constexpr const wchar_t* WebViewBootstrapperFileName = L"MicrosoftEdgeWebview2Setup.exe";

// True when one of the four EdgeUpdate registrations holds a real version
// ("pv" neither empty nor "0.0.0.0"). Never throws.
bool IsWebViewInstalled();

// Makes sure the WebView2 runtime is registered, downloading and running its
// bootstrapper into `downloadFolder` when it is not.
void EnsureWebView(const std::wstring& downloadFolder, const ProgressCallback& progress);

}  // namespace vidlark

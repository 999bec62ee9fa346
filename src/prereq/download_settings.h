#pragma once

namespace vidlark {

// Fixed per build: the shipped program names the vendor's files, the test
// build a local server and its own fixture. Defined in download_settings.cpp,
// which each executable compiles with its own values.
const wchar_t* RuntimeDownloadUrl();
const wchar_t* RuntimeInstallerSha512();
const wchar_t* WebViewDownloadUrl();

}  // namespace vidlark

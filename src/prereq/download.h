#pragma once

#include <functional>
#include <string>

namespace vidlark {

// A download percentage, 0 to 100.
using PercentCallback = std::function<void(int percent)>;

// Fetches an HTTPS URL (redirects followed) into `destinationPath`. The file
// is created only after a 2xx status; progress is reported per chunk when
// the server announces the length. The body is not checked against that
// length: verification of the file catches a short download.
void DownloadFile(const std::wstring& url, const std::wstring& destinationPath, const PercentCallback& progress);

// The leading decimal digits of a Content-Length header; 0 when there are none.
unsigned long long ParseContentLength(const std::wstring& header);

// The percentage of an announced length that `received` bytes make, capped at 100.
int DownloadPercent(unsigned long long received, unsigned long long length);

}  // namespace vidlark

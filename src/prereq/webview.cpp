#include "prereq/webview.h"

namespace vidlark {

void EnsureWebView(const std::wstring&, const ProgressCallback&)
{
    // PENDING: registration check, bootstrapper download and run.
}

}  // namespace vidlark

#include "prereq/download_settings.h"

// The values arrive as narrow string literals from the build.
#define VIDLARK_WIDEN_(text) L##text
#define VIDLARK_WIDEN(text) VIDLARK_WIDEN_(text)

namespace vidlark {

const wchar_t* RuntimeDownloadUrl()
{
    return VIDLARK_WIDEN(VIDLARK_RUNTIME_DOWNLOAD_URL);
}

const wchar_t* RuntimeInstallerSha512()
{
    return VIDLARK_WIDEN(VIDLARK_RUNTIME_INSTALLER_SHA512);
}

const wchar_t* WebViewDownloadUrl()
{
    return VIDLARK_WIDEN(VIDLARK_WEBVIEW_DOWNLOAD_URL);
}

}  // namespace vidlark

#pragma once

// One place for the version: the version resource, the host's replies and the
// message box all read it. The extension's manifest.json carries the same text,
// and the tests compare the two.
#define VIDLARK_APP_VERSION_MAJOR 1
#define VIDLARK_APP_VERSION_MINOR 6
#define VIDLARK_APP_VERSION_PATCH 49
#define VIDLARK_APP_VERSION_TEXT "1.6.49"
#define VIDLARK_APP_FILE_VERSION_TEXT "1.6.49.0"

#ifndef RC_INVOKED
#include <string_view>

namespace vidlark::app {
inline constexpr std::string_view AppVersion = VIDLARK_APP_VERSION_TEXT;
}  // namespace vidlark::app
#endif

#pragma once

// The application carries the product's version, which the build writes from
// the project() call; the version resource reads the same header.
#include "base/product_version.h"

#include <string_view>

namespace vidlark::app {
inline constexpr std::string_view AppVersion = VIDLARK_VERSION_TEXT;
}  // namespace vidlark::app

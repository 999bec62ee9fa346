#pragma once

#include <cstdint>

namespace vidlark {

// What the full-volume test build reports free on every volume: less than
// any installation needs, and a figure its sentence shows as "64.0 KB".
inline constexpr uint64_t FullVolumeFreeBytes = 64 * 1024;

}  // namespace vidlark

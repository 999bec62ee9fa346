#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vidlark {

// The free space of a folder's volume as this user may fill it (quotas
// count), and the volume's allocation unit.
struct VolumeSpace {
    uint64_t freeBytes = 0;
    uint64_t allocationUnit = 0;
};

// The space of the volume that holds `folder`, asked of its nearest existing
// folder, since the installation folder need not exist yet. Nothing when no
// folder on the path exists or the volume does not say (some network
// shares). Alone in its file: a test build links its own in its place to
// make a volume look full.
std::optional<VolumeSpace> ReadVolumeSpace(const std::wstring& folder);

}  // namespace vidlark

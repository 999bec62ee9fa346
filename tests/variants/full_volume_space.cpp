#include "install/volume_space.h"
#include "full_volume_space.h"

namespace vidlark {

// Linked into a test build in place of the reading of the volume: a full
// disk cannot be made in the test prefix, and a tmpfs mounted into it reads
// as a folder link, which the install refuses for its own reason.
std::optional<VolumeSpace> ReadVolumeSpace(const std::wstring&)
{
    return VolumeSpace{.freeBytes = FullVolumeFreeBytes, .allocationUnit = 4096};
}

}  // namespace vidlark

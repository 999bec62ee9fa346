/*
 * Climbs from the given folder to the nearest ancestor that exists, then asks Windows about its
 * volume, free bytes first and allocation unit second. The two failures differ: without a folder
 * or a free-space figure there is no result, while an unknown unit falls back to 4096 bytes.
 */
#include "install/volume_space.h"

#include "base/path_text.h"

#include <windows.h>

#include <vector>

namespace vidlark {

namespace {

// NTFS's unit on every volume below 16 TB, for a volume that does not say.
constexpr uint64_t UsualAllocationUnit = 4096;

std::wstring NearestExistingFolder(const std::wstring& folder)
{
    std::wstring candidate = WithoutTrailingSeparators(folder);
    for (;;) {
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A file on the path ends the climb with an empty result, since no folder can lie
            // below it.
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? candidate : std::wstring();
        }
        // At the top the parent equals the path itself, which ends the loop.
        std::wstring parent = ParentPath(candidate);
        if (parent == candidate) {
            return {};
        }
        candidate = std::move(parent);
    }
}

uint64_t AllocationUnitOf(const std::wstring& folder)
{
    std::vector<wchar_t> root(folder.size() + 2, L'\0');
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    if (!GetVolumePathNameW(JoinPath(folder, L"").c_str(), root.data(), static_cast<DWORD>(root.size())) ||
        !GetDiskFreeSpaceW(root.data(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) ||
        sectorsPerCluster == 0 || bytesPerSector == 0) {
        return UsualAllocationUnit;
    }
    // Widened before multiplying, so the product cannot wrap at 32 bits; 8 sectors of 512 bytes
    // give 4096.
    return static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
}

}  // namespace

std::optional<VolumeSpace> ReadVolumeSpace(const std::wstring& folder)
{
    const std::wstring existing = NearestExistingFolder(folder);
    ULARGE_INTEGER freeToUser{};
    if (existing.empty() || !GetDiskFreeSpaceExW(JoinPath(existing, L"").c_str(), &freeToUser,
                                                  /* lpTotalNumberOfBytes */ nullptr,
                                                  /* lpTotalNumberOfFreeBytes */ nullptr)) {
        return std::nullopt;
    }
    return VolumeSpace{freeToUser.QuadPart, AllocationUnitOf(existing)};
}

}  // namespace vidlark

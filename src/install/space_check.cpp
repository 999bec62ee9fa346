/*
 * Works out how much free space an installation needs and compares it with what the volume has.
 * The install is first turned into a list of planned writes, each with the size of the file it
 * replaces; their growth in allocation units is the need, and a need above the free space becomes
 * a refusal with both figures. The files themselves are not opened for reading or changed here, as
 * sizes come from their attributes.
 */
#include "install/space_check.h"

#include "base/errors.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "install/native_hosts.h"
#include "install/space_rules.h"
#include "install/volume_space.h"

#include <windows.h>

#include <algorithm>

namespace vidlark {

namespace {

// A host manifest is a few hundred bytes and the marker less: one
// allocation unit each is what they take.
constexpr uint64_t SmallFileBytes = 1024;

// A missing path, an unreadable one and a folder give 0, which as a replaced size means that the
// write gets no credit for room it frees.
uint64_t FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A high half of 1 and a low half of 0 give 4294967296 bytes.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so without the first test a
    // missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<PlannedWrite> PlannedWrites(const std::wstring& installFolder, const std::vector<PayloadEntry>& payload,
                                        const std::wstring& setupPath)
{
    const ProductIdentity& product = CurrentProduct();
    // A folder still to be made holds nothing to replace: no look-ups.
    const bool folderExists = IsFolder(installFolder);
    const auto existingSize = [&](const std::wstring& path) { return folderExists ? FileSize(path) : 0; };

    std::vector<PlannedWrite> writes;
    // Room for the payload, the setup program's copy, the two manifests and the host manifests;
    // one place stays unused when no copy is planned.
    writes.reserve(payload.size() + 3 + product.hostNames.size());
    // The files manifest lists every file as a quoted, indented line.
    uint64_t filesManifestBytes = 4;
    for (const PayloadEntry& entry : payload) {
        std::wstring relative = Utf8ToWideReplacing(entry.relativePath);
        std::replace(relative.begin(), relative.end(), L'/', L'\\');
        writes.push_back({entry.size, existingSize(JoinPath(installFolder, relative))});
        // An estimate from the UTF-8 length of the path: "a/b.dll" adds 7 + 6 = 13 bytes.
        filesManifestBytes += entry.relativePath.size() + 6;
    }
    const std::wstring setupTarget = JoinPath(installFolder, product.setupFileName);
    // The setup path is made full before the comparison, because a relative path to the same file
    // would differ as text and the copy would be counted although none is needed.
    if (!SamePathText(FullPathName(setupPath), setupTarget)) {
        writes.push_back({FileSize(setupPath), existingSize(setupTarget)});
    }
    for (const std::wstring& hostName : product.hostNames) {
        writes.push_back({SmallFileBytes, existingSize(HostManifestPath(installFolder, hostName))});
        filesManifestBytes += hostName.size() + 11;
    }
    // Both manifests are written beside the ones they replace, then renamed
    // over them: for a moment both are there.
    writes.push_back({SmallFileBytes, 0});
    writes.push_back({filesManifestBytes, 0});
    return writes;
}

}  // namespace

std::optional<SpaceShortfall> FindSpaceShortfall(const std::wstring& installFolder,
                                                 const std::vector<PayloadEntry>& payload,
                                                 const std::wstring& setupPath)
{
    const std::optional<VolumeSpace> space = ReadVolumeSpace(installFolder);
    if (!space) {
        LogSetupLine(L"The free space of the volume of " + installFolder + L" cannot be read; not checked");
        return std::nullopt;
    }
    const uint64_t needed = BytesNeeded(PlannedWrites(installFolder, payload, setupPath), space->allocationUnit);
    LogSetupLine(L"The installation needs " + std::to_wstring(needed) + L" bytes on the volume of " + installFolder +
                 L", where " + std::to_wstring(space->freeBytes) + L" bytes are free");
    // An exact fit is enough: 4096 bytes needed with 4096 free is no shortfall.
    if (needed <= space->freeBytes) {
        return std::nullopt;
    }
    return SpaceShortfall{needed, space->freeBytes};
}

// A normal return does not prove that there is room: it also follows when the free space could not
// be read, so later writes may still meet a full disk.
void RefuseWithoutSpace(const std::wstring& installFolder, const std::vector<PayloadEntry>& payload,
                        const std::wstring& setupPath, const std::wstring& language)
{
    if (const auto shortfall = FindSpaceShortfall(installFolder, payload, setupPath)) {
        throw BootstrapException(
            NotEnoughSpaceSentence(installFolder, shortfall->neededBytes, shortfall->freeBytes, language));
    }
}

}  // namespace vidlark

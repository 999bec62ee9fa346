#pragma once

#include "payload/payload_archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vidlark {

struct SpaceShortfall {
    uint64_t neededBytes = 0;
    uint64_t freeBytes = 0;
};

// What an install of `payload` into `installFolder` by the setup program at
// `setupPath` needs of its volume, when that is more than is free: the
// payload, the setup program's copy of itself (none when it runs from the
// folder) and the small files the install writes, less what each replaces
// (BytesNeeded). Nothing when it fits, and when the volume does not say.
std::optional<SpaceShortfall> FindSpaceShortfall(const std::wstring& installFolder,
                                                 const std::vector<PayloadEntry>& payload,
                                                 const std::wstring& setupPath);

// Throws BootstrapException NotEnoughSpaceSentence when FindSpaceShortfall
// finds one; what it measured goes to the setup log either way.
void RefuseWithoutSpace(const std::wstring& installFolder, const std::vector<PayloadEntry>& payload,
                        const std::wstring& setupPath, const std::wstring& language);

}  // namespace vidlark

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vidlark {

// One file a run writes: its size, and the size of the file of that name
// already there, which the write replaces (0 when there is none).
struct PlannedWrite {
    uint64_t size = 0;
    uint64_t replacedSize = 0;
};

// The bytes a file of `size` takes on a volume that allocates `unit` bytes
// at a time: whole units, none for an empty file.
uint64_t AllocatedBytes(uint64_t size, uint64_t unit);

// The most free space the writes can take at any moment, in whole
// allocation units: each file's growth over the one it replaces. A file that
// shrinks frees its room only when it is written, which may be after the
// others, so it never counts for another file.
uint64_t BytesNeeded(const std::vector<PlannedWrite>& writes, uint64_t unit);

// A size as people read it: KB, MB, GB or TB (of 1024), to three significant
// digits ("0.29 KB", "64.0 KB", "1.45 MB", "352 MB"), with the decimal comma
// and the Russian unit names for "ru". `roundUp` rounds the last digit up (a
// need), otherwise down (what is free), so that a need that is larger never
// reads as the same figure as the free space.
std::wstring SizeText(uint64_t bytes, bool roundUp, const std::wstring& language);

// The sentence that refuses a folder whose volume has too little free space,
// in `language` ("ru" Russian, anything else English).
std::wstring NotEnoughSpaceSentence(const std::wstring& folder, uint64_t neededBytes, uint64_t freeBytes,
                                    const std::wstring& language);

}  // namespace vidlark

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vidlark {

// Writes every file of a "VLPAK001" archive held in memory below `destination`
// and returns the stored relative paths (UTF-8, as stored, in archive order).
std::vector<std::string> ExtractPayloadArchive(std::span<const std::byte> archive, const std::wstring& destination);

// The same for the archive embedded as resource 101 (RT_RCDATA), read in place.
std::vector<std::string> ExtractPayload(const std::wstring& destination);

}  // namespace vidlark

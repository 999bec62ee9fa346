#pragma once

#include "payload/safe_path.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vidlark {

// One file of an archive: its relative path as stored (UTF-8) and its bytes,
// which stay where the archive is held.
struct PayloadEntry {
    std::string relativePath;
    std::span<const std::byte> data;
};

// Reads every entry of a "VLPAK001" archive held in memory and checks the
// text of its path by the owned-path rules, writing nothing: a broken archive
// or a path that could leave the destination throws what extracting it would.
// Links are not looked for: they are a matter of the folder written into.
std::vector<PayloadEntry> ReadPayloadArchive(std::span<const std::byte> archive);

// Writes every file of a "VLPAK001" archive held in memory below `destination`
// and returns the stored relative paths (UTF-8, as stored, in archive order).
std::vector<std::string> ExtractPayloadArchive(std::span<const std::byte> archive, const std::wstring& destination);

// The archive embedded as resource 101 (RT_RCDATA), where the loader mapped it.
std::span<const std::byte> EmbeddedPayloadArchive();

// ExtractPayloadArchive for the embedded archive, read in place.
std::vector<std::string> ExtractPayload(const std::wstring& destination);

// A full path ready to be written, and whether this operation made its
// folder: then nothing was there that it did not write itself.
struct PayloadTarget {
    std::wstring path;
    bool inNewFolder = false;
};

// Turns the relative paths of one operation into full paths below one
// folder, ready to be written: through the owned-path rules, with each
// parent folder made the first time it is needed.
class PayloadTargets {
public:
    explicit PayloadTargets(std::wstring destination);

    PayloadTarget Prepare(std::string_view relativePath);

private:
    OwnedPathResolver resolver_;
    std::unordered_map<std::wstring, bool> folders_;  // each folder met, and whether it was made here
};

// Writes `data` to `path` in one write, replacing a file there; throws
// BootstrapException "Could not extract <path>".
void WritePayloadFile(const std::wstring& path, std::span<const std::byte> data);

}  // namespace vidlark

#pragma once

#include "payload/block_decoder.h"
#include "payload/safe_path.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vidlark {

// One file of an archive: its relative path as stored (UTF-8), its size, and
// where its bytes lie: from `offset` in block `block`.
struct PayloadEntry {
    std::string relativePath;
    uint32_t size = 0;
    uint32_t block = 0;
    uint32_t offset = 0;
};

// An archive's directory: its blocks and its files in archive order. The
// files of a block follow each other, in the order of their bytes in it, and
// fill it exactly. The blocks' bytes stay where the archive is held.
struct PayloadArchive {
    std::vector<PayloadBlock> blocks;
    std::vector<PayloadEntry> entries;
};

// Reads the directory of an archive held in memory, stored ("VLPAK001", each
// file a stored block of its own) or compressed in solid blocks
// ("VLPAKS01"), and checks it, decoding nothing and writing nothing: every
// path by the owned-path rules and against the others, every size, place and
// count. A broken directory or a path that could leave the destination
// throws what extracting it would. Links are not looked for: they are a
// matter of the folder written into. A damaged block shows only when it is
// decoded; the archive's digest (resource 102) vouches for the bytes.
PayloadArchive ReadPayloadArchive(std::span<const std::byte> archive);

// Calls `work` once for every index below `count`, on as many threads as
// there are processors (at most MaxDecodingThreads, this one among them),
// each thread with a decoder of its own, and returns once every call has
// ended. The first failure stops the handing out of indices and is thrown
// here.
void ForEachInParallel(size_t count, const std::function<void(size_t index, BlockDecoder& decoder)>& work);

// Each decoding thread holds a window of up to 2^MaxWindowLog bytes: this
// bounds the memory an install takes, whatever the payload's size.
constexpr size_t MaxDecodingThreads = 6;

// Starts a thread that calls the function it is given.
using ThreadStarter = std::function<std::thread(const std::function<void()>& run)>;

// ForEachInParallel on at most `threads` threads, this one among them, each
// helper started through `startThread`. A helper that cannot be started
// (std::system_error, std::bad_alloc) leaves the work to fewer threads.
void ForEachOnThreads(size_t threads, size_t count,
                      const std::function<void(size_t index, BlockDecoder& decoder)>& work,
                      const ThreadStarter& startThread);

// Writes every file of the archive to its target (`targets[i]` for entry i),
// on every processor: a compressed block's files in order on one thread, a
// stored block's files each on its own. A damaged block throws "Invalid
// application payload." and may leave its files in part written.
void WritePayloadBlocks(const PayloadArchive& archive, const std::vector<std::wstring>& targets);

// Writes one entry to `path` alone, decoding its block only as far as its end.
void WritePayloadEntry(const PayloadArchive& archive, size_t index, const std::wstring& path, BlockDecoder& decoder);

// Writes every file of an archive held in memory below `destination` and
// returns the stored relative paths (UTF-8, as stored, in archive order).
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

    // For a folder that this run has just made for itself (the staging folder
    // in its temporary folder): links above it are the user's own
    // configuration (a TEMP moved to another drive through a junction), and
    // only the way below it is checked.
    struct RunsOwnFolder {};
    PayloadTargets(std::wstring destination, RunsOwnFolder);

    PayloadTarget Prepare(std::string_view relativePath);

private:
    OwnedPathResolver resolver_;
    std::unordered_map<std::wstring, bool> folders_;  // each folder met, and whether it was made here
};

// Writes the entry's file to `path` as a new file that takes the name from
// whatever had it (CreateFileAfresh), with the next `entry.size` bytes of the
// block `decoder` reads: a stored file in one write, a compressed one piece
// by piece. Throws BootstrapException "Could not extract <path>", or "Invalid
// application payload." for a block that does not decode, which may leave
// part of the file written.
void WritePayloadFile(const std::wstring& path, const PayloadEntry& entry, BlockDecoder& decoder);

}  // namespace vidlark

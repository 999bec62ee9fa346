#pragma once

#include "payload/inflater.h"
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

// One file of an archive: its relative path as stored (UTF-8), its bytes as
// the archive holds them, which stay where the archive is held, and the size
// of the file they make.
struct PayloadEntry {
    std::string relativePath;
    std::span<const std::byte> data;
    uint32_t size = 0;
};

// Whether the entry's bytes are a zlib stream rather than the file itself.
bool IsDeflated(const PayloadEntry& entry);

// Calls `work` once for every index below `count`, on as many threads as
// there are processors (at most 8, this one among them), each thread with an
// inflater of its own, and returns once every call has ended. The first
// failure stops the handing out of indices and is thrown here.
void ForEachEntryInParallel(size_t count, const std::function<void(size_t index, Inflater& inflater)>& work);

// Starts a thread that calls the function it is given.
using ThreadStarter = std::function<std::thread(const std::function<void()>& run)>;

// ForEachEntryInParallel on at most `threads` threads, this one among them,
// each helper started through `startThread`. A helper that cannot be started
// (std::system_error, std::bad_alloc) leaves the work to fewer threads.
void ForEachEntryOnThreads(size_t threads, size_t count,
                           const std::function<void(size_t index, Inflater& inflater)>& work,
                           const ThreadStarter& startThread);

// Reads every entry of an archive held in memory, stored ("VLPAK001") or
// compressed ("VLPAKZ01"), and checks the text of its path by the owned-path
// rules and that each compressed file inflates whole to its size, writing
// nothing: a broken archive or a path that could leave the destination
// throws what extracting it would. Links are not looked for: they are a
// matter of the folder written into.
std::vector<PayloadEntry> ReadPayloadArchive(std::span<const std::byte> archive);

// ReadPayloadArchive without inflating anything: the entries and the checks
// of their paths, for rules that need the names alone.
std::vector<PayloadEntry> ListPayloadArchive(std::span<const std::byte> archive);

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
// whatever had it (CreateFileAfresh): stored bytes in
// one write, a compressed file inflated piece by piece through `inflater`.
// Throws BootstrapException "Could not extract <path>", or "Invalid
// application payload." for a compressed file that does not inflate to its
// size, which may leave part of it written.
void WritePayloadFile(const std::wstring& path, const PayloadEntry& entry, Inflater& inflater);

}  // namespace vidlark

#include "payload/payload_archive.h"

#include "base/errors.h"
#include "base/name_replacement.h"
#include "base/setup_log.h"
#include "base/unique_handle.h"
#include "payload/payload_entry_names.h"
#include "payload/safe_path.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vidlark {

namespace {

constexpr int PayloadResourceId = 101;
constexpr char StoredMagic[] = {'V', 'L', 'P', 'A', 'K', '0', '0', '1'};
// The files in solid blocks: after the entry count, the block count and per
// block its held length and its size, then per entry the path length, the
// size, the block and the offset in it, then the path; then the blocks' held
// bytes, back to back. A block held in as many bytes as its size is stored,
// any other is one zstd frame.
constexpr char BlockMagic[] = {'V', 'L', 'P', 'A', 'K', 'S', '0', '1'};
constexpr size_t MagicSize = sizeof(StoredMagic);
constexpr uint32_t MaxEntryCount = 10000;
constexpr uint32_t MaxPathLength = 4096;

// Walks the archive front to back; `Remaining` is what has not been consumed.
class ArchiveReader {
public:
    explicit ArchiveReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    size_t Remaining() const { return bytes_.size() - position_; }

    uint32_t ReadUint32()
    {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            value |= static_cast<uint32_t>(bytes_[position_++]) << shift;
        }
        return value;
    }

    // The next field, or "Truncated payload." when it is cut off.
    uint32_t ReadField()
    {
        if (Remaining() < 4) {
            throw BootstrapException(L"Truncated payload.");
        }
        return ReadUint32();
    }

    std::span<const std::byte> Take(size_t length)
    {
        const std::span<const std::byte> taken = bytes_.subspan(position_, length);
        position_ += length;
        return taken;
    }

private:
    std::span<const std::byte> bytes_;
    size_t position_ = 0;
};

bool StartsWith(std::span<const std::byte> archive, const char (&magic)[MagicSize])
{
    return archive.size() >= MagicSize && std::memcmp(archive.data(), magic, MagicSize) == 0;
}

uint32_t ReadEntryCount(ArchiveReader& reader)
{
    const uint32_t count = reader.ReadField();
    if (count > MaxEntryCount) {
        throw BootstrapException(L"Invalid payload file count.");
    }
    return count;
}

void CheckPathLength(uint32_t pathLength)
{
    if (pathLength == 0 || pathLength > MaxPathLength) {
        throw BootstrapException(L"Invalid payload entry.");
    }
}

// Every entry against the ones before it, whatever the caller does with it:
// a path that another entry also writes is refused as it is read.
std::string CheckedEntryName(PayloadEntryNames& names, std::span<const std::byte> pathBytes)
{
    std::string relativePath(reinterpret_cast<const char*>(pathBytes.data()), pathBytes.size());
    CheckRelativePathText(relativePath);
    AddPayloadEntryName(names, relativePath);
    return relativePath;
}

// The stored form, walked in reading order up to the first fault it meets:
// `counted` runs once the entry count has passed its check, `found` once per
// entry as soon as the entry has been read whole, with the file's bytes.
void WalkStoredArchive(std::span<const std::byte> archive, const std::function<void(uint32_t count)>& counted,
                       const std::function<void(std::string relativePath, std::span<const std::byte> data)>& found)
{
    ArchiveReader reader(archive.subspan(MagicSize));
    const uint32_t count = ReadEntryCount(reader);
    counted(count);

    PayloadEntryNames names;
    for (uint32_t index = 0; index < count; ++index) {
        const uint32_t pathLength = reader.ReadField();
        const uint32_t dataLength = reader.ReadField();
        CheckPathLength(pathLength);
        // 64-bit sum: two 32-bit lengths must not wrap around past the end.
        if (static_cast<uint64_t>(pathLength) + dataLength > reader.Remaining()) {
            throw BootstrapException(L"Invalid payload entry.");
        }
        std::string relativePath = CheckedEntryName(names, reader.Take(pathLength));
        found(std::move(relativePath), reader.Take(dataLength));
    }
    if (reader.Remaining() != 0) {
        throw BootstrapException(L"Unexpected payload data.");
    }
}

// The solid form's directory, checked whole: each entry's place follows the
// one before it in its block, and the files of each block fill it exactly,
// so that every byte a block decodes to belongs to one file.
PayloadArchive ReadBlockArchive(std::span<const std::byte> archive)
{
    ArchiveReader reader(archive.subspan(MagicSize));
    const uint32_t count = ReadEntryCount(reader);
    const uint32_t blockCount = reader.ReadField();
    if (blockCount > count || (count != 0 && blockCount == 0)) {
        throw BootstrapException(L"Invalid payload block count.");
    }
    if (reader.Remaining() / 8 < blockCount) {
        throw BootstrapException(L"Truncated payload.");
    }
    PayloadArchive result;
    result.blocks.resize(blockCount);
    std::vector<uint32_t> heldLengths(blockCount);
    for (uint32_t block = 0; block < blockCount; ++block) {
        heldLengths[block] = reader.ReadUint32();
        result.blocks[block].size = reader.ReadUint32();
    }

    result.entries.reserve(count);
    PayloadEntryNames names;
    uint64_t filled = 0;  // of the current block, the bytes its files so far take
    for (uint32_t index = 0; index < count; ++index) {
        const uint32_t pathLength = reader.ReadField();
        PayloadEntry entry;
        entry.size = reader.ReadField();
        entry.block = reader.ReadField();
        entry.offset = reader.ReadField();
        CheckPathLength(pathLength);
        if (pathLength > reader.Remaining()) {
            throw BootstrapException(L"Truncated payload.");
        }
        // The first entry opens the first block; the next block starts once
        // the one before is full.
        if (result.entries.empty()) {
            if (entry.block != 0) {
                throw BootstrapException(L"Invalid payload entry.");
            }
        } else if (const uint32_t current = result.entries.back().block; entry.block != current) {
            if (entry.block != current + 1 || filled != result.blocks[current].size) {
                throw BootstrapException(L"Invalid payload entry.");
            }
            filled = 0;
        }
        if (entry.block >= blockCount || entry.offset != filled ||
            filled + entry.size > result.blocks[entry.block].size) {
            throw BootstrapException(L"Invalid payload entry.");
        }
        filled += entry.size;
        entry.relativePath = CheckedEntryName(names, reader.Take(pathLength));
        result.entries.push_back(std::move(entry));
    }
    // Every block holds files, and exactly as many bytes as they take.
    if (count != 0 && (result.entries.back().block != blockCount - 1 || filled != result.blocks.back().size)) {
        throw BootstrapException(L"Invalid payload entry.");
    }

    uint64_t heldTotal = 0;
    for (const uint32_t length : heldLengths) {
        heldTotal += length;
    }
    if (heldTotal > reader.Remaining()) {
        throw BootstrapException(L"Truncated payload.");
    }
    if (heldTotal < reader.Remaining()) {
        throw BootstrapException(L"Unexpected payload data.");
    }
    for (uint32_t block = 0; block < blockCount; ++block) {
        result.blocks[block].held = reader.Take(heldLengths[block]);
    }
    return result;
}

}  // namespace

PayloadTargets::PayloadTargets(std::wstring destination) : resolver_(std::move(destination)) {}

PayloadTargets::PayloadTargets(std::wstring destination, RunsOwnFolder)
    : resolver_(std::move(destination), OwnedPathResolver::LinksAbove::Allowed)
{
}

PayloadTarget PayloadTargets::Prepare(std::string_view relativePath)
{
    const std::filesystem::path target = resolver_.Resolve(relativePath);
    const auto [folder, first] = folders_.try_emplace(target.parent_path().wstring(), false);
    if (first) {
        folder->second = std::filesystem::create_directories(target.parent_path());
    }
    return PayloadTarget{target.wstring(), folder->second};
}

void ForEachOnThreads(size_t threads, size_t count,
                      const std::function<void(size_t index, BlockDecoder& decoder)>& work,
                      const ThreadStarter& startThread)
{
    std::atomic<size_t> next = 0;
    std::atomic<bool> failed = false;
    std::mutex failureLock;
    std::exception_ptr failure;
    const std::function<void()> run = [&] {
        try {
            BlockDecoder decoder;
            for (size_t index = next++; index < count && !failed; index = next++) {
                work(index, decoder);
            }
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure) {
                failure = std::current_exception();
            }
            failed = true;
        }
    };
    // Reserved before the first helper starts: a list that grew later could
    // fail to, and a started thread that is never joined ends the process.
    std::vector<std::thread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (size_t helper = 1; helper < threads; ++helper) {
        // Fewer threads only take longer: whatever stops one from starting
        // (no thread left, no memory for its state) leaves the work to those
        // that run.
        try {
            helpers.push_back(startThread(run));
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ForEachInParallel(size_t count, const std::function<void(size_t index, BlockDecoder& decoder)>& work)
{
    const size_t processors = std::max(1U, std::thread::hardware_concurrency());
    ForEachOnThreads(std::min({count, processors, MaxDecodingThreads}), count, work,
                     [](const std::function<void()>& run) { return std::thread(run); });
}

// Stored bytes go to disk straight from the archive memory in one write, and
// a compressed file through the decoder's one buffer: no buffer the size of
// a file, whatever its size.
void WritePayloadFile(const std::wstring& path, const PayloadEntry& entry, BlockDecoder& decoder)
{
    // The sentence is the same for every cause; the log keeps the cause,
    // since files are written on several threads and a sharing violation, a
    // full disk and a denied access would otherwise look alike.
    const std::wstring failure = L"Could not extract " + path;
    // A new file under the name, never the old one rewritten: a link or a
    // second name of a user's file at that name must not carry the bytes there.
    UniqueFileHandle file = CreateFileAfresh(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!file) {
        ThrowLoggedLastError(failure);
    }
    decoder.Read(entry.size, [&](std::span<const std::byte> bytes) {
        DWORD written = 0;
        const auto length = static_cast<DWORD>(bytes.size());
        if (!WriteFile(file.Get(), bytes.data(), length, &written, /* lpOverlapped */ nullptr)) {
            ThrowLoggedLastError(failure);
        }
        if (written != length) {
            LogSetupLine(failure + L": " + std::to_wstring(written) + L" of " + std::to_wstring(length) +
                         L" bytes written");
            throw BootstrapException(failure);
        }
    });
    // The close is checked: a failed close can mean bytes that never reached the disk.
    if (!CloseHandle(file.Release())) {
        ThrowLoggedLastError(failure);
    }
}

PayloadArchive ReadPayloadArchive(std::span<const std::byte> archive)
{
    if (StartsWith(archive, BlockMagic)) {
        return ReadBlockArchive(archive);
    }
    if (!StartsWith(archive, StoredMagic)) {
        throw BootstrapException(L"Invalid application payload.");
    }
    PayloadArchive result;
    WalkStoredArchive(
        archive,
        [&](uint32_t count) {
            result.blocks.reserve(count);
            result.entries.reserve(count);
        },
        [&](std::string relativePath, std::span<const std::byte> data) {
            const auto block = static_cast<uint32_t>(result.blocks.size());
            result.blocks.push_back(PayloadBlock{.held = data, .size = data.size()});
            result.entries.push_back(PayloadEntry{.relativePath = std::move(relativePath),
                                                  .size = static_cast<uint32_t>(data.size()),
                                                  .block = block});
        });
    return result;
}

void WritePayloadBlocks(const PayloadArchive& archive, const std::vector<std::wstring>& targets)
{
    // A frame is decoded front to back by one thread, so a compressed block
    // is one piece of work with all its files; a stored block's files need
    // no decoding, and each is a piece of its own, so that a large block of
    // bytes that did not shrink is still written on every processor.
    struct Work {
        size_t firstEntry = 0;
        size_t endEntry = 0;
    };
    std::vector<Work> work;
    for (size_t index = 0; index < archive.entries.size(); ++index) {
        const uint32_t block = archive.entries[index].block;
        const bool sameFrame = !work.empty() && archive.entries[work.back().firstEntry].block == block &&
                               IsCompressed(archive.blocks[block]);
        if (sameFrame) {
            work.back().endEntry = index + 1;
        } else {
            work.push_back(Work{index, index + 1});
        }
    }
    ForEachInParallel(work.size(), [&](size_t piece, BlockDecoder& decoder) {
        const Work& files = work[piece];
        const PayloadEntry& first = archive.entries[files.firstEntry];
        const PayloadBlock& block = archive.blocks[first.block];
        if (IsCompressed(block)) {
            decoder.Begin(block);
        } else {
            decoder.Begin(PayloadBlock{.held = block.held.subspan(first.offset, first.size), .size = first.size});
        }
        for (size_t index = files.firstEntry; index < files.endEntry; ++index) {
            WritePayloadFile(targets[index], archive.entries[index], decoder);
        }
        decoder.End();
    });
}

void WritePayloadEntry(const PayloadArchive& archive, size_t index, const std::wstring& path, BlockDecoder& decoder)
{
    const PayloadEntry& entry = archive.entries[index];
    decoder.Begin(archive.blocks[entry.block]);
    decoder.Skip(entry.offset);
    WritePayloadFile(path, entry, decoder);
}

std::vector<std::string> ExtractPayloadArchive(std::span<const std::byte> archive, const std::wstring& destination)
{
    std::vector<std::string> extracted;
    if (StartsWith(archive, BlockMagic)) {
        // The whole directory is checked before anything touches the disk.
        const PayloadArchive read = ReadBlockArchive(archive);
        std::filesystem::create_directories(destination);
        std::vector<std::wstring> targets;
        targets.reserve(read.entries.size());
        if (!read.entries.empty()) {
            PayloadTargets prepared(destination);  // made once the folder is there
            for (const PayloadEntry& entry : read.entries) {
                targets.push_back(prepared.Prepare(entry.relativePath).path);
                extracted.push_back(entry.relativePath);
            }
        }
        WritePayloadBlocks(read, targets);
        return extracted;
    }
    if (!StartsWith(archive, StoredMagic)) {
        throw BootstrapException(L"Invalid application payload.");
    }
    std::optional<PayloadTargets> targets;  // made with the first entry, as each entry read the base
    BlockDecoder decoder;
    WalkStoredArchive(
        archive,
        [&](uint32_t count) {
            // Nothing touches the disk before this point.
            std::filesystem::create_directories(destination);
            extracted.reserve(count);
        },
        [&](std::string relativePath, std::span<const std::byte> data) {
            if (!targets) {
                targets.emplace(destination);
            }
            decoder.Begin(PayloadBlock{.held = data, .size = data.size()});
            const PayloadEntry entry{.relativePath = relativePath, .size = static_cast<uint32_t>(data.size())};
            WritePayloadFile(targets->Prepare(relativePath).path, entry, decoder);
            extracted.push_back(std::move(relativePath));
        });
    return extracted;
}

std::span<const std::byte> EmbeddedPayloadArchive()
{
    const HRSRC resource = FindResourceW(/* hModule */ nullptr, MAKEINTRESOURCEW(PayloadResourceId), RT_RCDATA);
    if (resource == nullptr) {
        ThrowLastError(L"Application payload not found");
    }
    const HGLOBAL loaded = LoadResource(/* hModule */ nullptr, resource);
    if (loaded == nullptr) {
        ThrowLastError(L"Could not load the application payload");
    }
    const void* bytes = LockResource(loaded);
    if (bytes == nullptr) {
        ThrowLastError(L"Could not load the application payload");
    }
    // Read where the loader mapped it; the module owns this memory.
    const DWORD size = SizeofResource(/* hModule */ nullptr, resource);
    return std::span(static_cast<const std::byte*>(bytes), size);
}

std::vector<std::string> ExtractPayload(const std::wstring& destination)
{
    return ExtractPayloadArchive(EmbeddedPayloadArchive(), destination);
}

}  // namespace vidlark

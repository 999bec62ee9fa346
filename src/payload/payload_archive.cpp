#include "payload/payload_archive.h"

#include "base/errors.h"
#include "base/name_replacement.h"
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
// The same layout with one more field per entry, the file's size after the
// path and data lengths; data shorter or longer than that size is the file
// as a zlib stream.
constexpr char CompressedMagic[] = {'V', 'L', 'P', 'A', 'K', 'Z', '0', '1'};
constexpr size_t MagicSize = sizeof(StoredMagic);
constexpr uint32_t MaxEntryCount = 10000;
constexpr uint32_t MaxPathLength = 4096;
// Each thread that inflates holds an inflater and its buffer.
constexpr size_t MaxInflatingThreads = 8;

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

// Walks the archive in reading order and stops at the first fault it meets:
// `counted` runs once the entry count has passed its check, `found` once per
// entry as soon as the entry has been read whole. Both forms keep the same
// rules and messages; a compressed file's own faults show only when it is
// inflated.
void WalkArchive(std::span<const std::byte> archive, const std::function<void(uint32_t count)>& counted,
                 const std::function<void(PayloadEntry entry)>& found)
{
    const bool compressed = StartsWith(archive, CompressedMagic);
    if (!compressed && !StartsWith(archive, StoredMagic)) {
        throw BootstrapException(L"Invalid application payload.");
    }
    ArchiveReader reader(archive.subspan(MagicSize));
    if (reader.Remaining() < 4) {
        throw BootstrapException(L"Truncated payload.");
    }
    const uint32_t count = reader.ReadUint32();
    if (count > MaxEntryCount) {
        throw BootstrapException(L"Invalid payload file count.");
    }
    counted(count);

    PayloadEntryNames names;
    for (uint32_t index = 0; index < count; ++index) {
        if (reader.Remaining() < 4) {
            throw BootstrapException(L"Truncated payload.");
        }
        const uint32_t pathLength = reader.ReadUint32();
        if (reader.Remaining() < 4) {
            throw BootstrapException(L"Truncated payload.");
        }
        const uint32_t dataLength = reader.ReadUint32();
        uint32_t size = dataLength;
        if (compressed) {
            if (reader.Remaining() < 4) {
                throw BootstrapException(L"Truncated payload.");
            }
            size = reader.ReadUint32();
        }
        if (pathLength == 0 || pathLength > MaxPathLength) {
            throw BootstrapException(L"Invalid payload entry.");
        }
        // 64-bit sum: two 32-bit lengths must not wrap around past the end.
        if (static_cast<uint64_t>(pathLength) + dataLength > reader.Remaining()) {
            throw BootstrapException(L"Invalid payload entry.");
        }
        const std::span<const std::byte> pathBytes = reader.Take(pathLength);
        std::string relativePath(reinterpret_cast<const char*>(pathBytes.data()), pathBytes.size());
        // Every entry against the ones before it, whatever the caller does with
        // it: a path that another entry also writes is refused as it is read.
        CheckRelativePathText(relativePath);
        AddPayloadEntryName(names, relativePath);
        found(PayloadEntry{.relativePath = std::move(relativePath), .data = reader.Take(dataLength), .size = size});
    }
    if (reader.Remaining() != 0) {
        throw BootstrapException(L"Unexpected payload data.");
    }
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

bool IsDeflated(const PayloadEntry& entry)
{
    return entry.data.size() != entry.size;
}

void ForEachEntryOnThreads(size_t threads, size_t count,
                           const std::function<void(size_t index, Inflater& inflater)>& work,
                           const ThreadStarter& startThread)
{
    std::atomic<size_t> next = 0;
    std::atomic<bool> failed = false;
    std::mutex failureLock;
    std::exception_ptr failure;
    const std::function<void()> run = [&] {
        try {
            Inflater inflater;
            for (size_t index = next++; index < count && !failed; index = next++) {
                work(index, inflater);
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

void ForEachEntryInParallel(size_t count, const std::function<void(size_t index, Inflater& inflater)>& work)
{
    const size_t processors = std::max(1U, std::thread::hardware_concurrency());
    ForEachEntryOnThreads(std::min({count, processors, MaxInflatingThreads}), count, work,
                          [](const std::function<void()>& run) { return std::thread(run); });
}

// Stored bytes go to disk straight from the archive memory in one write, and
// a compressed file through the inflater's one buffer: no buffer the size of
// a file, whatever its size.
void WritePayloadFile(const std::wstring& path, const PayloadEntry& entry, Inflater& inflater)
{
    const std::wstring failure = L"Could not extract " + path;
    // A new file under the name, never the old one rewritten: a link or a
    // second name of a user's file at that name must not carry the bytes there.
    UniqueFileHandle file = CreateFileAfresh(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!file) {
        throw BootstrapException(failure);
    }
    const auto write = [&](std::span<const std::byte> bytes) {
        DWORD written = 0;
        const auto length = static_cast<DWORD>(bytes.size());
        if (!WriteFile(file.Get(), bytes.data(), length, &written, /* lpOverlapped */ nullptr) || written != length) {
            throw BootstrapException(failure);
        }
    };
    if (IsDeflated(entry)) {
        inflater.Inflate(entry.data, entry.size, write);
    } else {
        write(entry.data);
    }
    // The close is checked: a failed close can mean bytes that never reached the disk.
    if (!CloseHandle(file.Release())) {
        throw BootstrapException(failure);
    }
}

std::vector<PayloadEntry> ListPayloadArchive(std::span<const std::byte> archive)
{
    std::vector<PayloadEntry> entries;
    WalkArchive(
        archive, [&](uint32_t count) { entries.reserve(count); },
        [&](PayloadEntry entry) { entries.push_back(std::move(entry)); });
    return entries;
}

std::vector<PayloadEntry> ReadPayloadArchive(std::span<const std::byte> archive)
{
    std::vector<PayloadEntry> entries = ListPayloadArchive(archive);
    // Every compressed file inflated once, to nothing: a damaged file must
    // stop an install here, before anything outside its temporary folder
    // changes, not halfway through the installation folder.
    ForEachEntryInParallel(entries.size(), [&](size_t index, Inflater& inflater) {
        if (IsDeflated(entries[index])) {
            inflater.Inflate(entries[index].data, entries[index].size, [](std::span<const std::byte>) {});
        }
    });
    return entries;
}

std::vector<std::string> ExtractPayloadArchive(std::span<const std::byte> archive, const std::wstring& destination)
{
    std::vector<std::string> extracted;
    std::optional<PayloadTargets> targets;  // made with the first entry, as each entry read the base
    Inflater inflater;
    WalkArchive(
        archive,
        [&](uint32_t count) {
            // Nothing touches the disk before this point.
            std::filesystem::create_directories(destination);
            extracted.reserve(count);
        },
        [&](PayloadEntry entry) {
            if (!targets) {
                targets.emplace(destination);
            }
            WritePayloadFile(targets->Prepare(entry.relativePath).path, entry, inflater);
            extracted.push_back(std::move(entry.relativePath));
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

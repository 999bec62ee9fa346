#include "payload/payload_archive.h"

#include "base/errors.h"
#include "base/unique_handle.h"
#include "payload/payload_entry_names.h"
#include "payload/safe_path.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace vidlark {

namespace {

constexpr int PayloadResourceId = 101;
constexpr char Magic[] = {'V', 'L', 'P', 'A', 'K', '0', '0', '1'};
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

// Walks the archive in reading order and stops at the first fault it meets:
// `counted` runs once the entry count has passed its check, `found` once per
// entry as soon as the entry has been read whole.
void WalkArchive(std::span<const std::byte> archive, const std::function<void(uint32_t count)>& counted,
                 const std::function<void(std::string relativePath, std::span<const std::byte> data)>& found)
{
    if (archive.size() < sizeof(Magic) || std::memcmp(archive.data(), Magic, sizeof(Magic)) != 0) {
        throw BootstrapException(L"Invalid application payload.");
    }
    ArchiveReader reader(archive.subspan(sizeof(Magic)));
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
        found(std::move(relativePath), reader.Take(dataLength));
    }
    if (reader.Remaining() != 0) {
        throw BootstrapException(L"Unexpected payload data.");
    }
}

}  // namespace

PayloadTargets::PayloadTargets(std::wstring destination) : resolver_(std::move(destination)) {}

PayloadTarget PayloadTargets::Prepare(std::string_view relativePath)
{
    const std::filesystem::path target = resolver_.Resolve(relativePath);
    const auto [folder, first] = folders_.try_emplace(target.parent_path().wstring(), false);
    if (first) {
        folder->second = std::filesystem::create_directories(target.parent_path());
    }
    return PayloadTarget{target.wstring(), folder->second};
}

// The bytes go to disk straight from the archive memory in one write: no
// second buffer for a file, whatever its size.
void WritePayloadFile(const std::wstring& path, std::span<const std::byte> data)
{
    const std::wstring failure = L"Could not extract " + path;
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      /* lpSecurityAttributes */ nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      /* hTemplateFile */ nullptr));
    if (!file) {
        throw BootstrapException(failure);
    }
    DWORD written = 0;
    const auto length = static_cast<DWORD>(data.size());
    if (!WriteFile(file.Get(), data.data(), length, &written, /* lpOverlapped */ nullptr) || written != length) {
        throw BootstrapException(failure);
    }
    // The close is checked: a failed close can mean bytes that never reached the disk.
    if (!CloseHandle(file.Release())) {
        throw BootstrapException(failure);
    }
}

std::vector<PayloadEntry> ReadPayloadArchive(std::span<const std::byte> archive)
{
    std::vector<PayloadEntry> entries;
    WalkArchive(
        archive, [&](uint32_t count) { entries.reserve(count); },
        [&](std::string relativePath, std::span<const std::byte> data) {
            entries.push_back(PayloadEntry{std::move(relativePath), data});
        });
    return entries;
}

std::vector<std::string> ExtractPayloadArchive(std::span<const std::byte> archive, const std::wstring& destination)
{
    std::vector<std::string> extracted;
    std::optional<PayloadTargets> targets;  // made with the first entry, as each entry read the base
    WalkArchive(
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
            WritePayloadFile(targets->Prepare(relativePath).path, data);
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

#include "payload/payload_archive.h"

#include "base/errors.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "link_fixture.h"
#include "support/block_archive.h"
#include "support/failure_matchers.h"
#include "support/setup_log_watch.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vidlark {
namespace {

using test::ReadFileBytes;
using test::TempFolder;
using test::WriteFileBytes;

// Archive bytes, assembled piece by piece so that broken archives are as easy
// to write as good ones.
std::string Uint32(uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}

std::string Header(uint32_t count)
{
    return "VLPAK001" + Uint32(count);
}

std::string Entry(const std::string& path, const std::string& data)
{
    return Uint32(static_cast<uint32_t>(path.size())) + Uint32(static_cast<uint32_t>(data.size())) + path + data;
}

std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string bytes = Header(static_cast<uint32_t>(entries.size()));
    for (const auto& [path, data] : entries) {
        bytes += Entry(path, data);
    }
    return bytes;
}

std::string WithoutLastByte(std::string bytes)
{
    bytes.pop_back();
    return bytes;
}

std::vector<std::string> Extract(const std::string& archive, const std::wstring& destination)
{
    return ExtractPayloadArchive(std::as_bytes(std::span(archive)), destination);
}

// Every file below `folder` with its content, keyed by its path relative to
// `folder` with "/" separators.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[WideToUtf8(entry.path().lexically_relative(folder).generic_wstring())] = ReadFileBytes(entry.path());
        }
    }
    return files;
}

const std::wstring InvalidPayload = L"Invalid application payload.";
const std::wstring Truncated = L"Truncated payload.";
const std::wstring InvalidCount = L"Invalid payload file count.";
const std::wstring InvalidEntry = L"Invalid payload entry.";
const std::wstring Unexpected = L"Unexpected payload data.";
const std::wstring UnsafePath = L"Unsafe path in installation manifest.";
const std::wstring UnsafeParent = L"Unsafe parent path in installation manifest.";

TEST(ExtractPayloadArchiveTest, RefusesBrokenArchivesInReadingOrderKeepingWhatWasWritten)
{
    struct FailureCase {
        const char* name;
        std::string archive;
        std::wstring message;
        bool destinationCreated;
        std::map<std::string, std::string> filesLeft;  // below the destination
    };
    const FailureCase cases[] = {
        {"empty resource", "", InvalidPayload, false, {}},
        {"seven bytes", "VLPAK00", InvalidPayload, false, {}},
        {"last magic byte differs", "VLPAK002" + Uint32(0), InvalidPayload, false, {}},
        {"magic alone", "VLPAK001", Truncated, false, {}},
        {"count cut to 1 byte", "VLPAK001" + Uint32(0).substr(0, 1), Truncated, false, {}},
        {"count cut to 3 bytes", "VLPAK001" + Uint32(0).substr(0, 3), Truncated, false, {}},
        {"count 10001", Header(10001), InvalidCount, false, {}},
        {"count 2^32-1", Header(0xFFFFFFFF), InvalidCount, false, {}},
        // 10000 passes the count check: the folder is made, the first missing
        // entry stops it.
        {"count 10000", Header(10000), Truncated, true, {}},
        {"count 0 and one more byte", Header(0) + "x", Unexpected, true, {}},
        {"count 1 and no entry", Header(1), Truncated, true, {}},
        {"path length cut off", Header(1) + "\x01\x00\x00", Truncated, true, {}},
        {"data length cut off", Header(1) + Uint32(1) + "\x01\x00\x00", Truncated, true, {}},
        {"path length 0", Header(1) + Uint32(0) + Uint32(0), InvalidEntry, true, {}},
        {"path length 4097", Archive({{std::string(4097, 'a'), ""}}), InvalidEntry, true, {}},
        // Only a 64-bit sum sees that these lengths run past the end.
        {"lengths that wrap in 32 bits", Header(1) + Uint32(1) + Uint32(0xFFFFFFFF) + "a", InvalidEntry, true, {}},
        {"data one byte short",
         Header(2) + Entry("first.bin", "1") + WithoutLastByte(Entry("short.bin", "12345")), InvalidEntry, true,
         {{"first.bin", "1"}}},
        {"count above the entries present", Header(2) + Entry("first.txt", "x"), Truncated, true,
         {{"first.txt", "x"}}},
        {"count below the entries present", Header(1) + Entry("a.txt", "a") + Entry("b.txt", "b"), Unexpected, true,
         {{"a.txt", "a"}}},
        {"a byte after the last entry", Archive({{"a.txt", "a"}}) + std::string(1, '\0'), Unexpected, true, {{"a.txt", "a"}}},
        {"parent element", Archive({{"kept.txt", "k"}, {"../outside.json", "o"}}), UnsafeParent, true,
         {{"kept.txt", "k"}}},
        {"drive path", Archive({{"C:\\outside", "o"}}), UnsafePath, true, {}},
        {"alternate data stream", Archive({{"owned.json:stream", "o"}}), UnsafePath, true, {}},
        {"rooted path", Archive({{"/outside", "o"}}), UnsafePath, true, {}},
        // Written to, a device swallows the bytes and no file is made.
        {"device name", Archive({{"kept.txt", "k"}, {"NUL", "n"}}), UnsafePath, true, {{"kept.txt", "k"}}},
        {"device name with an extension", Archive({{"nul.txt", "n"}}), UnsafePath, true, {}},
        {"device name in a folder", Archive({{"sub/CON", "c"}}), UnsafePath, true, {}},
        // Which bytes a file would get, or whether it could be written at
        // all, would hang on the order of the writes.
        {"one file twice, case aside", Archive({{"same.txt", "first"}, {"SAME.txt", "second"}}),
         L"Two payload entries name the same file: SAME.txt", true, {{"same.txt", "first"}}},
        {"a file used as a folder", Archive({{"Vidlark.exe", "v"}, {"Vidlark.exe/inner.txt", "i"}}),
         L"A payload entry uses a file as a folder: Vidlark.exe\\inner.txt", true, {{"Vidlark.exe", "v"}}},
        {"a name ending in a dot", Archive({{"notes.", "n"}}), UnsafePath, true, {}},
    };
    for (const FailureCase& item : cases) {
        SCOPED_TRACE(item.name);
        const TempFolder temp;
        const std::filesystem::path destination = temp.Path() / L"app";
        EXPECT_THAT([&] { Extract(item.archive, destination.wstring()); }, test::ThrowsFailure(item.message));
        ASSERT_EQ(std::filesystem::exists(destination), item.destinationCreated);
        // Nothing escapes the destination, and only the earlier entries are on disk.
        std::map<std::string, std::string> expected;
        for (const auto& [path, data] : item.filesLeft) {
            expected["app/" + path] = data;
        }
        EXPECT_EQ(FilesBelow(temp.Path()), expected);

        // Reading alone, as an install does before it writes anything, meets
        // the same fault.
        EXPECT_THAT([&] { ReadPayloadArchive(std::as_bytes(std::span(item.archive))); },
                    test::ThrowsFailure(item.message));
    }
}

TEST(ExtractPayloadArchiveTest, WritesEveryEntryAndListsPathsAsStored)
{
    const std::string everyByte = [] {
        std::string bytes;
        for (int value = 0; value < 256; ++value) {
            bytes += static_cast<char>(value);
        }
        return bytes;
    }();
    // The longest path allowed, made of "." elements so that it still fits the
    // host's own path limit under Wine.
    std::string longestPath;
    while (longestPath.size() < 4096 - 6) {
        longestPath += "./";
    }
    longestPath += "xy.bin";
    ASSERT_EQ(longestPath.size(), 4096u);

    struct SuccessCase {
        const char* name;
        std::string archive;
        std::vector<std::string> listed;
        std::map<std::string, std::string> files;
    };
    const SuccessCase cases[] = {
        {"no entries", Header(0), {}, {}},
        {"empty file", Archive({{"empty.bin", ""}}), {"empty.bin"}, {{"empty.bin", ""}}},
        {"binary data", Archive({{"Vidlark.exe", everyByte}}), {"Vidlark.exe"}, {{"Vidlark.exe", everyByte}}},
        {"nested folders",
         Archive({{"extension/icons/icon16.png", "png"}, {"extension/manifest.json", "{}"}}),
         {"extension/icons/icon16.png", "extension/manifest.json"},
         {{"extension/icons/icon16.png", "png"}, {"extension/manifest.json", "{}"}}},
        {"backslash separators", Archive({{"scripts\\run.ps1", "r"}}), {"scripts\\run.ps1"}, {{"scripts/run.ps1", "r"}}},
        {"Cyrillic names", Archive({{"\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xD1\x84.txt", "ru"}}),
         {"\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xD1\x84.txt"},
         {{"\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xD1\x84.txt", "ru"}}},
        {"path of 4096 bytes", Archive({{longestPath, "long"}}), {longestPath}, {{"xy.bin", "long"}}},
    };
    for (const SuccessCase& item : cases) {
        SCOPED_TRACE(item.name);
        const TempFolder temp;
        const std::filesystem::path destination = temp.Path() / L"new" / L"app";
        try {
            EXPECT_EQ(Extract(item.archive, destination.wstring()), item.listed);
        } catch (const BootstrapException& failure) {
            ADD_FAILURE() << "failed: " << WideToUtf8(failure.Message());
            continue;
        }
        EXPECT_EQ(FilesBelow(destination), item.files);

        // Reading gives the same entries, with the bytes that were written.
        std::vector<std::string> read;
        std::map<std::string, std::string> lastBytes;
        const PayloadArchive archive = ReadPayloadArchive(std::as_bytes(std::span(item.archive)));
        for (const PayloadEntry& entry : archive.entries) {
            read.push_back(entry.relativePath);
            const std::span<const std::byte> held = archive.blocks[entry.block].held.subspan(entry.offset, entry.size);
            lastBytes[entry.relativePath] = std::string(reinterpret_cast<const char*>(held.data()), held.size());
        }
        EXPECT_EQ(read, item.listed);
        for (const auto& [path, data] : lastBytes) {
            const std::filesystem::path written = destination / Utf8ToWide(path);
            EXPECT_EQ(ReadFileBytes(written), data) << path;
        }
    }
}

TEST(ExtractPayloadArchiveTest, OverwritesAnExistingFileThatOthersHoldOpenForSharedUse)
{
    const TempFolder temp;
    const std::wstring existing = temp / L"owned.json";
    WriteFileBytes(existing, "old content, longer than the new");
    const UniqueFileHandle reader(CreateFileW(existing.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              /* lpSecurityAttributes */ nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                              /* hTemplateFile */ nullptr));
    ASSERT_TRUE(reader);

    EXPECT_EQ(Extract(Archive({{"owned.json", "new"}}), temp.Path().wstring()), std::vector<std::string>{"owned.json"});
    EXPECT_EQ(ReadFileBytes(existing), "new");
}

TEST(ExtractPayloadArchiveTest, ReportsTheResolvedPathWhenAFileCannotBeWritten)
{
    const TempFolder temp;
    const std::wstring destination = temp.Path().wstring();
    // Held open without write sharing. (A read-only file would be the other
    // example, but Wine run as root writes over one.)
    const std::wstring locked = temp / L"locked.txt";
    WriteFileBytes(locked, "kept");
    const UniqueFileHandle holder(CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              /* lpSecurityAttributes */ nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                              /* hTemplateFile */ nullptr));
    ASSERT_TRUE(holder);
    std::filesystem::create_directories(temp / L"folder");

    // The message names the path the Windows way, whatever the archive used.
    const struct {
        std::string path;
        std::wstring shown;
        unsigned long cause;
    } blocked[] = {{"locked.txt", L"locked.txt", ERROR_SHARING_VIOLATION}, {"folder", L"folder", ERROR_ACCESS_DENIED}};
    for (const auto& item : blocked) {
        SCOPED_TRACE(item.path);
        const test::SetupLogWatch log;
        const std::wstring failure = L"Could not extract " + destination + L"\\" + item.shown;
        EXPECT_THAT([&] { Extract(Archive({{item.path, "new"}}), destination); }, test::ThrowsFailure(failure));
        // The cause, which the sentence leaves out, is in the log.
        EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(WindowsFailureText(failure, item.cause))));
    }
    EXPECT_EQ(ReadFileBytes(locked), "kept");
    // A path that names a folder is refused as it is read, before its
    // folders are made.
    EXPECT_THAT([&] { Extract(Archive({{"made/by/extraction/", "new"}}), destination); },
                test::ThrowsFailure(L"A payload entry names a folder, not a file: made/by/extraction/"));
    EXPECT_FALSE(std::filesystem::exists(temp / L"made"));
}

TEST(ExtractPayloadArchiveTest, InvalidUtf8PathFailsWithTheConversionError)
{
    const TempFolder temp;
    EXPECT_THROW(Extract(Archive({{"bad\xFF.txt", "x"}}), temp.Path().wstring()), std::system_error);
}

TEST(ExtractPayloadArchiveTest, DestinationBelowALinkIsRefusedAtTheFirstEntry)
{
    ASSERT_TRUE(test::LinkFixtureIsReady());
    // The destination is made through the link, so it lands in the real
    // folder; that is where it is removed, never through the link.
    const std::filesystem::path landed = test::LinkFixture + L"\\real\\extracted";
    std::filesystem::remove_all(landed);
    ScopeExit removeLanded([&] {
        std::error_code ignored;
        std::filesystem::remove_all(landed, ignored);
    });

    EXPECT_THAT([&] { Extract(Archive({{"owned.json", "x"}}), test::LinkFixture + L"\\link-to-real\\extracted"); },
                test::ThrowsFailure(L"Installation paths cannot contain links or junctions."));
    EXPECT_TRUE(std::filesystem::is_empty(landed));
}

// --- solid blocks ----------------------------------------------------------

using test::BlockArchive;
using test::BlockArchiveBytes;
using test::BlockContent;
using test::PackedFile;
using test::RawBlock;
using test::RawEntry;
using test::ZstdFrame;

// The message of the refusal, or a text no refusal has when it went through.
std::wstring Refusal(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const BootstrapException& failure) {
        return failure.Message();
    }
    return L"(went through)";
}

// Text that compresses well, and so is held as a frame.
std::string Text(size_t size)
{
    std::string text;
    for (size_t line = 0; text.size() < size; ++line) {
        text += "line " + std::to_string(line % 1000) + " of the application's text\n";
    }
    text.resize(size);
    return text;
}

// Bytes that do not compress: a block of them is held as it is.
std::string Noise(size_t size, uint32_t state)
{
    std::string noise;
    while (noise.size() < size) {
        state = state * 1103515245 + 12345;
        noise += static_cast<char>(state >> 24);
    }
    return noise;
}

std::string FlipByteInTheMiddle(std::string bytes)
{
    bytes[bytes.size() / 2] ^= 0x55;
    return bytes;
}

const std::wstring InvalidBlockCount = L"Invalid payload block count.";

// Two blocks: a good first one, and a second whose frame or place is broken
// by each case. The directory's faults are refused by the read pass, which
// an install runs before anything outside its temporary folder changes; a
// frame's faults only show when it is decoded, and then only the files of
// its own block may be there, in part, never past their sizes.
TEST(BlockArchiveTest, RefusesBrokenDirectoriesBeforeWritingAndDamagedFramesWhileWriting)
{
    const std::vector<PackedFile> firstFiles = {{"Vidlark.exe", Text(5000)}, {"first.txt", Text(700)}};
    const std::vector<PackedFile> secondFiles = {{"b/one.txt", Text(3000)}, {"b/two.txt", Text(4000)}};
    const std::string firstContent = BlockContent(firstFiles);
    const std::string secondContent = BlockContent(secondFiles);
    const RawBlock first{ZstdFrame(firstContent), static_cast<uint32_t>(firstContent.size())};
    const std::string frame = ZstdFrame(secondContent);
    const auto secondSize = static_cast<uint32_t>(secondContent.size());
    const std::vector<RawEntry> entries = {
        {"Vidlark.exe", 5000, 0, 0}, {"first.txt", 700, 0, 5000}, {"b/one.txt", 3000, 1, 0}, {"b/two.txt", 4000, 1, 3000}};
    // The archive with the second block held as given and the entries as given.
    const auto archive = [&](const RawBlock& second, const std::vector<RawEntry>& listed = {}) {
        const std::vector<RawEntry>& used = listed.empty() ? entries : listed;
        return BlockArchiveBytes(static_cast<uint32_t>(used.size()), 2, {first, second}, used);
    };
    const auto withEntry = [&](size_t index, RawEntry changed) {
        std::vector<RawEntry> changedEntries = entries;
        changedEntries[index] = std::move(changed);
        return changedEntries;
    };
    struct FailureCase {
        const char* name;
        std::string archive;
        std::wstring message;
        bool foundByTheReadPass;
    };
    const FailureCase cases[] = {
        // The directory.
        {"magic alone", "VLPAKS01", Truncated, true},
        {"count 10001", "VLPAKS01" + Uint32(10001) + Uint32(1), InvalidCount, true},
        {"block count cut off", "VLPAKS01" + Uint32(1), Truncated, true},
        {"block count above the entries", BlockArchiveBytes(4, 5, {first, {frame, secondSize}}, entries),
         InvalidBlockCount, true},
        {"no block for the entries", BlockArchiveBytes(4, 0, {}, entries), InvalidBlockCount, true},
        // The table then takes the first entry's fields for a block, or a
        // block for the first entry's fields.
        {"block count one too many", BlockArchiveBytes(4, 3, {first, {frame, secondSize}}, entries), InvalidEntry, true},
        {"block count one too few", BlockArchiveBytes(4, 1, {first, {frame, secondSize}}, entries), InvalidEntry, true},
        {"entry past its block's end", archive({frame, secondSize}, withEntry(3, {"b/two.txt", 4001, 1, 3000})),
         InvalidEntry, true},
        {"entry starting past its block's end",
         archive({frame, secondSize}, withEntry(3, {"b/two.txt", 1, 1, secondSize + 10})), InvalidEntry, true},
        {"entry at an offset that skips bytes", archive({frame, secondSize}, withEntry(3, {"b/two.txt", 3999, 1, 3001})),
         InvalidEntry, true},
        {"entry that overlaps the one before", archive({frame, secondSize}, withEntry(3, {"b/two.txt", 4000, 1, 2999})),
         InvalidEntry, true},
        {"entry in a block that does not exist", archive({frame, secondSize}, withEntry(3, {"b/two.txt", 4000, 2, 0})),
         InvalidEntry, true},
        {"files that leave their block part empty", archive({frame, secondSize + 1}), InvalidEntry, true},
        {"a block that starts before the one before is full",
         archive({frame, secondSize}, withEntry(1, {"first.txt", 699, 0, 5000})), InvalidEntry, true},
        {"held bytes past the end", WithoutLastByte(archive({frame, secondSize})), Truncated, true},
        {"a byte after the last block", archive({frame, secondSize}) + "x", Unexpected, true},
        {"parent element", archive({frame, secondSize}, withEntry(2, {"../one.txt", 3000, 1, 0})), UnsafeParent, true},
        {"one file twice", archive({frame, secondSize}, withEntry(3, {"B/ONE.txt", 4000, 1, 3000})),
         L"Two payload entries name the same file: B\\ONE.txt", true},
        // The frames.
        {"flipped byte in a frame", archive({FlipByteInTheMiddle(frame), secondSize}), InvalidPayload, false},
        {"frame cut short", archive({frame.substr(0, frame.size() - 20), secondSize}), InvalidPayload, false},
        {"frame cut in half, no size in it", archive({ZstdFrame(secondContent, false).substr(0, frame.size() / 2), secondSize}),
         InvalidPayload, false},
        {"damaged checksum", archive({frame.substr(0, frame.size() - 1) + "\xA5", secondSize}), InvalidPayload, false},
        {"frame of more than its files", archive({ZstdFrame(secondContent + "extra"), secondSize}), InvalidPayload, false},
        {"frame of more than its files, no size in it",
         archive({ZstdFrame(secondContent + "extra", false), secondSize}), InvalidPayload, false},
        {"frame of less than its files", archive({ZstdFrame(secondContent.substr(1)), secondSize}), InvalidPayload,
         false},
        {"frame of less than its files, no size in it",
         archive({ZstdFrame(secondContent.substr(1), false), secondSize}), InvalidPayload, false},
        {"bytes after the frame", archive({frame + "x", secondSize}), InvalidPayload, false},
        {"no frame at all", archive({Text(100), secondSize}), InvalidPayload, false},
    };
    for (const FailureCase& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Refusal([&] { ReadPayloadArchive(std::as_bytes(std::span(item.archive))); }),
                  item.foundByTheReadPass ? item.message : L"(went through)");

        const TempFolder temp;
        const std::filesystem::path destination = temp.Path() / L"app";
        EXPECT_EQ(Refusal([&] { Extract(item.archive, destination.wstring()); }), item.message);
        std::map<std::string, std::string> files = FilesBelow(temp.Path());
        if (item.foundByTheReadPass) {
            // Nothing was written, not even the folder.
            EXPECT_FALSE(std::filesystem::exists(destination));
            continue;
        }
        // The good block's files may be there whole; the damaged block's
        // files in part at most.
        for (const PackedFile& file : firstFiles) {
            if (const auto found = files.find("app/" + file.path); found != files.end()) {
                EXPECT_EQ(found->second, file.data) << file.path;
                files.erase(found);
            }
        }
        for (const PackedFile& file : secondFiles) {
            if (const auto found = files.find("app/" + file.path); found != files.end()) {
                EXPECT_LE(found->second.size(), file.data.size()) << file.path;
                files.erase(found);
            }
        }
        EXPECT_TRUE(files.empty()) << testing::PrintToString(files);
    }
}

// An install checks the whole archive before it writes the first file: an
// entry that the read pass lets through and the write then fails on leaves
// the files before it written, in a state no rerun or uninstall leaves.
TEST(ReadPayloadArchiveTest, RefusesEveryNameTheWriteWouldFailOn)
{
    const struct {
        std::string name;
        bool refused;
    } cases[] = {
        {".", true},
        {"./.", true},
        {"sub/", true},
        {"sub/.", true},
        {"sub\\", true},
        {"a?b", true},
        {"a*b", true},
        {"a<b", true},
        {"a>b", true},
        {"a|b", true},
        {"a\"b", true},
        {"a\x01" "b", true},
        {"sub\x1F/b", true},
        {std::string(256, 'n'), true},
        {"sub/" + std::string(256, 'n') + "/b", true},
        // Names the write opens as written.
        {"./plain.txt", false},
        {"sub/./plain.txt", false},
        {"sub//plain.txt", false},
        {std::string(255, 'n'), false},
        {".hidden", false},
        {"a b.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms: the stored one, and the solid blocks, whose read pass
        // is all that stands before the writes.
        const std::string archives[] = {
            Archive({{"first.txt", "written first"}, {c.name, "the entry's bytes"}}),
            BlockArchive({{{"first.txt", "written first"}, {c.name, "the entry's bytes"}}}),
        };
        for (const std::string& archive : archives) {
            const std::wstring read = Refusal([&] { ReadPayloadArchive(std::as_bytes(std::span(archive))); });
            const TempFolder temp;
            const std::wstring written = Refusal([&] { Extract(archive, temp / L"app"); });
            if (c.refused) {
                EXPECT_NE(read, L"(went through)");
                EXPECT_EQ(written, read);
            } else {
                EXPECT_EQ(read, L"(went through)") << WideToUtf8(read);
                EXPECT_EQ(written, L"(went through)") << WideToUtf8(written);
            }
        }
        // Refused by the read pass, a solid archive writes nothing at all.
        if (c.refused) {
            const TempFolder temp;
            Refusal([&] { Extract(archives[1], temp / L"app"); });
            EXPECT_FALSE(std::filesystem::exists(temp / L"app"));
        }
    }
}

// A thread that cannot be started (no memory for its state, no thread left)
// must leave the work to the threads that run; a started one that is never
// joined ends the whole process.
TEST(ForEachOnThreadsTest, AHelperThatCannotStartLeavesTheWorkToTheOthers)
{
    const std::function<void()> failures[] = {
        [] { throw std::bad_alloc(); },
        [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
    };
    for (const auto& fail : failures) {
        int started = 0;
        const ThreadStarter startOneThenFail = [&](const std::function<void()>& run) {
            if (started++ == 0) {
                return std::thread(run);
            }
            fail();
            return std::thread();
        };
        constexpr size_t count = 200;
        std::vector<std::atomic<int>> calls(count);
        ForEachOnThreads(4, count, [&](size_t index, BlockDecoder&) { ++calls[index]; }, startOneThenFail);
        EXPECT_EQ(started, 2) << "no further helper is tried after one could not start";
        for (size_t index = 0; index < count; ++index) {
            EXPECT_EQ(calls[index], 1) << "index " << index;
        }
    }
}

// A failure on a helper thread ends the handing out of work and is what the
// caller gets, once every thread has stopped; no work is no call at all.
TEST(ForEachOnThreadsTest, AFailureOnAnyThreadStopsTheWorkAndReachesTheCaller)
{
    const ThreadStarter start = [](const std::function<void()>& run) { return std::thread(run); };
    bool called = false;
    ForEachOnThreads(4, 0, [&](size_t, BlockDecoder&) { called = true; }, start);
    EXPECT_FALSE(called);

    const DWORD caller = GetCurrentThreadId();
    constexpr size_t count = 10000;
    std::atomic<size_t> calls = 0;
    std::atomic<bool> failedOnHelper = false;
    EXPECT_THAT(
        [&] {
            ForEachOnThreads(
                4, count,
                [&](size_t, BlockDecoder&) {
                    ++calls;
                    if (GetCurrentThreadId() == caller) {
                        // Waits, so that the failure is a helper's.
                        for (int waited = 0; waited < 10000 && !failedOnHelper; waited += 10) {
                            Sleep(10);
                        }
                        return;
                    }
                    failedOnHelper = true;
                    throw BootstrapException(L"Invalid application payload.");
                },
                start);
        },
        test::ThrowsFailure(L"Invalid application payload."));
    EXPECT_TRUE(failedOnHelper);
    EXPECT_LT(calls, count) << "the work went on after the failure";
}

TEST(BlockArchiveTest, WritesEveryFileByteForByte)
{
    const size_t chunk = BlockDecoder::ChunkSize;
    std::vector<PackedFile> tiny;
    for (int index = 0; index < 9999; ++index) {
        // A hundred to a folder: Wine looks through a whole folder for every
        // name it creates there, which makes one folder of 10,000 minutes slow.
        tiny.push_back({"tiny/" + std::to_string(index / 100) + "/" + std::to_string(index) + ".txt",
                        std::to_string(index * 7)});
    }
    struct SuccessCase {
        const char* name;
        std::vector<std::vector<PackedFile>> blocks;
    };
    const SuccessCase cases[] = {
        {"no files", {}},
        {"one byte", {{{"Vidlark.exe", "v"}}}},
        {"only an empty file", {{{"Vidlark.exe", ""}}}},
        {"empty files among others, and a block of empty files alone",
         {{{"Vidlark.exe", Text(900)}, {"empty.txt", ""}, {"after.txt", Text(300)}, {"last-empty.txt", ""}},
          {{"e/1", ""}, {"e/2", ""}},
          {{"tail.txt", Text(50)}}}},
        // Files larger than the decoder's buffer, one block each, next to
        // blocks of many small files, compressed and stored ones.
        {"files larger than a block's pieces",
         {{{"Vidlark.exe", Text(3 * chunk + 77)}},
          {{"noise.bin", Noise(2 * chunk + 5, 7)}},
          {{"a.txt", Text(chunk - 1)}, {"b.txt", Text(chunk)}, {"c.txt", Text(chunk + 1)}},
          {{"small/1.txt", Text(10)}, {"small/2.bin", Noise(100, 3)}}}},
        {"10,000 tiny files", {{{"Vidlark.exe", Text(100)}}, tiny}},
        // Written file by file on every thread, each from its place in the block.
        {"a stored block of many files",
         {{{"Vidlark.exe", Text(100)}},
          {{"n/1.bin", Noise(chunk + 9, 1)}, {"n/2.bin", ""}, {"n/3.bin", Noise(17, 2)}, {"n/4.bin", Noise(5000, 3)},
           {"n/5.bin", Noise(2 * chunk, 4)}}}},
    };
    for (const SuccessCase& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string archive = BlockArchive(item.blocks);
        std::vector<std::string> listed;
        std::map<std::string, std::string> expected;
        for (const std::vector<PackedFile>& block : item.blocks) {
            for (const PackedFile& file : block) {
                listed.push_back(file.path);
                expected[file.path] = file.data;
            }
        }
        const TempFolder temp;
        const std::filesystem::path destination = temp.Path() / L"app";
        try {
            EXPECT_EQ(Extract(archive, destination.wstring()), listed);
        } catch (const BootstrapException& failure) {
            ADD_FAILURE() << "failed: " << WideToUtf8(failure.Message());
            continue;
        }
        EXPECT_EQ(FilesBelow(destination), expected);

        // The read pass lists the same names and sizes without decoding.
        const PayloadArchive read = ReadPayloadArchive(std::as_bytes(std::span(archive)));
        ASSERT_EQ(read.entries.size(), listed.size());
        for (size_t index = 0; index < listed.size(); ++index) {
            EXPECT_EQ(read.entries[index].relativePath, listed[index]);
            EXPECT_EQ(read.entries[index].size, expected[listed[index]].size());
        }
    }
}

// The install stages the executable alone before anything else: it is read
// from the middle of its block, without the rest of the block.
TEST(BlockArchiveTest, WritesOneFileFromTheMiddleOfItsBlock)
{
    const std::vector<PackedFile> files = {{"before.txt", Text(BlockDecoder::ChunkSize + 3)},
                                           {"Vidlark.exe", Text(2000)},
                                           {"after.txt", Text(500)}};
    const std::string bytes = BlockArchive({{{"other.txt", "o"}}, files});
    const PayloadArchive archive = ReadPayloadArchive(std::as_bytes(std::span(bytes)));
    const TempFolder temp;
    BlockDecoder decoder;
    WritePayloadEntry(archive, 2, temp / L"Vidlark.exe", decoder);
    EXPECT_EQ(ReadFileBytes(temp / L"Vidlark.exe"), files[1].data);
}

TEST(ExtractPayloadTest, ExecutableWithoutThePayloadResourceSaysSo)
{
    const TempFolder temp;
    // This test program carries no payload; the message names what was missing.
    const std::wstring prefix = L"Application payload not found: ";
    EXPECT_THAT([&] { ExtractPayload(temp / L"app"); },
                test::ThrowsFailure(testing::AllOf(testing::StartsWith(prefix), testing::Ne(prefix))));
    EXPECT_FALSE(std::filesystem::exists(temp / L"app"));
}

}  // namespace
}  // namespace vidlark

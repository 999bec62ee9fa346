#include "payload/payload_archive.h"

#include "base/errors.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "link_fixture.h"
#include "support/failure_matchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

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
        for (const PayloadEntry& entry : ReadPayloadArchive(std::as_bytes(std::span(item.archive)))) {
            read.push_back(entry.relativePath);
            lastBytes[entry.relativePath] = std::string(reinterpret_cast<const char*>(entry.data.data()), entry.data.size());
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
    } blocked[] = {{"locked.txt", L"locked.txt"}, {"folder", L"folder"}};
    for (const auto& item : blocked) {
        SCOPED_TRACE(item.path);
        EXPECT_THAT([&] { Extract(Archive({{item.path, "new"}}), destination); },
                    test::ThrowsFailure(L"Could not extract " + destination + L"\\" + item.shown));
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

// --- compressed form -------------------------------------------------------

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

// The file as the packer stores it in the compressed form: a zlib stream.
std::string Deflate(const std::string& data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string stream(length, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(stream.data()), &length,
                                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    EXPECT_EQ(result, Z_OK);
    stream.resize(length);
    return stream;
}

std::string CompressedHeader(uint32_t count)
{
    return "VLPAKZ01" + Uint32(count);
}

// An entry of the compressed form with its fields set apart, so that the
// bytes held and the size declared can disagree.
std::string CompressedEntry(const std::string& path, const std::string& held, uint32_t size)
{
    return Uint32(static_cast<uint32_t>(path.size())) + Uint32(static_cast<uint32_t>(held.size())) + Uint32(size) +
           path + held;
}

std::string DeflatedEntry(const std::string& path, const std::string& data)
{
    return CompressedEntry(path, Deflate(data), static_cast<uint32_t>(data.size()));
}

std::string StoredEntryOfCompressedForm(const std::string& path, const std::string& data)
{
    return CompressedEntry(path, data, static_cast<uint32_t>(data.size()));
}

// Text that deflates well, and so is held as a stream.
std::string Text(size_t size)
{
    std::string text;
    for (size_t line = 0; text.size() < size; ++line) {
        text += "line " + std::to_string(line % 1000) + " of the application's text\n";
    }
    text.resize(size);
    return text;
}

std::string FlipByteInTheMiddle(std::string bytes)
{
    bytes[bytes.size() / 2] ^= 0x55;
    return bytes;
}

TEST(CompressedArchiveTest, RefusesDamagedArchivesInTheReadPassBeforeWritingAnything)
{
    const std::string text = Text(4000);
    const std::string stream = Deflate(text);
    const auto size = static_cast<uint32_t>(text.size());
    const std::string first = DeflatedEntry("first.txt", "the first file, written before the fault\n");
    struct FailureCase {
        const char* name;
        std::string archive;
        std::wstring message;
        bool destinationCreated;
        // What the extraction leaves of the first file, the only one that
        // may be whole.
        bool firstWritten;
        uint32_t declared = 0;  // of the faulty file, the most it may leave written
    };
    const FailureCase cases[] = {
        // The stored form's rules and messages hold unchanged.
        {"magic alone", "VLPAKZ01", Truncated, false, false},
        {"count 10001", CompressedHeader(10001), InvalidCount, false, false},
        {"size field cut off", CompressedHeader(1) + Uint32(1) + Uint32(1) + "\x01\x00", Truncated, true, false},
        {"path length 0", CompressedHeader(1) + CompressedEntry("", "", 0), InvalidEntry, true, false},
        {"held bytes past the end", CompressedHeader(2) + first + WithoutLastByte(DeflatedEntry("b.txt", text)),
         InvalidEntry, true, true},
        {"count above the entries present", CompressedHeader(2) + first, Truncated, true, true},
        {"a byte after the last entry", CompressedHeader(1) + first + "x", Unexpected, true, true},
        {"parent element", CompressedHeader(2) + first + DeflatedEntry("../outside.txt", text), UnsafeParent, true,
         true},
        // Its own faults: a file that does not inflate to exactly its size.
        {"damaged data", CompressedHeader(2) + first + CompressedEntry("b.txt", FlipByteInTheMiddle(stream), size),
         InvalidPayload, true, true, size},
        {"damaged checksum",
         CompressedHeader(2) + first + CompressedEntry("b.txt", stream.substr(0, stream.size() - 1) + "\xA5", size),
         InvalidPayload, true, true, size},
        {"declared size one byte too small", CompressedHeader(2) + first + CompressedEntry("b.txt", stream, size - 1),
         InvalidPayload, true, true, size - 1},
        {"declared size one byte too large", CompressedHeader(2) + first + CompressedEntry("b.txt", stream, size + 1),
         InvalidPayload, true, true, size + 1},
        {"stream cut in half", CompressedHeader(2) + first + CompressedEntry("b.txt", stream.substr(0, stream.size() / 2), size),
         InvalidPayload, true, true, size},
        {"bytes after the stream's end", CompressedHeader(2) + first + CompressedEntry("b.txt", stream + "x", size),
         InvalidPayload, true, true, size},
        {"no stream for a file of some bytes", CompressedHeader(2) + first + CompressedEntry("b.txt", "", size),
         InvalidPayload, true, true, size},
        {"bytes that are no stream", CompressedHeader(2) + first + CompressedEntry("b.txt", text.substr(0, 100), size),
         InvalidPayload, true, true, size},
        // A megabyte from a kilobyte: it must not get further than its ten bytes.
        {"inflating far past its size",
         CompressedHeader(2) + first + CompressedEntry("b.txt", Deflate(std::string(1 << 20, 'z')), 10),
         InvalidPayload, true, true, 10},
    };
    for (const FailureCase& item : cases) {
        SCOPED_TRACE(item.name);
        // The read pass, which an install runs before anything outside its
        // temporary folder changes, refuses it.
        EXPECT_EQ(Refusal([&] { ReadPayloadArchive(std::as_bytes(std::span(item.archive))); }), item.message);

        // Extracting it gives the same message and writes no file past its
        // declared size.
        const TempFolder temp;
        const std::filesystem::path destination = temp.Path() / L"app";
        EXPECT_EQ(Refusal([&] { Extract(item.archive, destination.wstring()); }), item.message);
        ASSERT_EQ(std::filesystem::exists(destination), item.destinationCreated);
        std::map<std::string, std::string> files = FilesBelow(temp.Path());
        if (item.firstWritten) {
            EXPECT_EQ(files["app/first.txt"], "the first file, written before the fault\n");
            files.erase("app/first.txt");
        }
        // The faulty file may be there in part, never past its declared size.
        if (const auto partial = files.find("app/b.txt"); partial != files.end()) {
            EXPECT_LE(partial->second.size(), item.declared);
            files.erase(partial);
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
        const std::string archive = Archive({{"first.txt", "written first"}, {c.name, "the entry's bytes"}});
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
}

// A thread that cannot be started (no memory for its state, no thread left)
// must leave the work to the threads that run; a started one that is never
// joined ends the whole process.
TEST(ForEachEntryOnThreadsTest, AHelperThatCannotStartLeavesTheWorkToTheOthers)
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
        ForEachEntryOnThreads(4, count, [&](size_t index, Inflater&) { ++calls[index]; }, startOneThenFail);
        EXPECT_EQ(started, 2) << "no further helper is tried after one could not start";
        for (size_t index = 0; index < count; ++index) {
            EXPECT_EQ(calls[index], 1) << "index " << index;
        }
    }
}

TEST(CompressedArchiveTest, WritesEachFileWholeWhetherHeldAsAStreamOrAsItIs)
{
    std::string noise;  // bytes that do not deflate: held as they are
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245 + 12345;
        noise += static_cast<char>(state >> 24);
    }
    // Sizes around the inflater's buffer, where its pieces turn over.
    const size_t chunk = Inflater::ChunkSize;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Vidlark.exe", noise},
        {"empty.txt", ""},
        {"extension/manifest.json", Text(300)},
        {"chunk-1.txt", Text(chunk - 1)},
        {"chunk.txt", Text(chunk)},
        {"chunk+1.txt", Text(chunk + 1)},
        {"large/three-chunks.txt", Text(3 * chunk + 77)},
        {"longer.txt", Text(5000)},
        {"shorter.txt", Text(100)},
    };
    std::string archive = CompressedHeader(static_cast<uint32_t>(files.size()));
    std::vector<std::string> listed;
    std::map<std::string, std::string> expected;
    for (const auto& [path, data] : files) {
        const std::string stream = Deflate(data);
        archive += stream.size() < data.size() ? DeflatedEntry(path, data) : StoredEntryOfCompressedForm(path, data);
        listed.push_back(path);
        expected[path] = data;
    }

    const TempFolder temp;
    const std::filesystem::path destination = temp.Path() / L"app";
    EXPECT_EQ(Extract(archive, destination.wstring()), listed);
    EXPECT_EQ(FilesBelow(destination), expected);

    // The read pass gives every entry with the size it makes; only the noise
    // and the empty file are held as they are.
    std::vector<std::string> deflated;
    size_t index = 0;
    for (const PayloadEntry& entry : ReadPayloadArchive(std::as_bytes(std::span(archive)))) {
        ASSERT_LT(index, files.size());
        EXPECT_EQ(entry.relativePath, files[index].first);
        EXPECT_EQ(entry.size, files[index].second.size()) << entry.relativePath;
        if (IsDeflated(entry)) {
            deflated.push_back(entry.relativePath);
        }
        ++index;
    }
    EXPECT_EQ(deflated, (std::vector<std::string>{"extension/manifest.json", "chunk-1.txt", "chunk.txt", "chunk+1.txt",
                                                   "large/three-chunks.txt", "longer.txt", "shorter.txt"}));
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

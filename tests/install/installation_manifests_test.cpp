/*
 * Checks the two JSON files an installation leaves in its folder: the install manifest that names
 * the product and version, and the files manifest that lists what was installed. The tests follow
 * them from building their paths through writing exact bytes and reading back to pulling out the
 * product string and file entries. Failures come in two kinds: BootstrapException, whose message
 * MessageOf returns for comparison, when a file cannot be opened or written, and the JSON
 * library's own exceptions for bad text or a wrong shape.
 */
#include "base/errors.h"
#include "base/product_identity.h"
#include "install/installation_manifests.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vidlark {
namespace {

using nlohmann::json;
using test::ReadFileBytes;
using test::TempFolder;
using test::WriteFileBytes;

// Returning a fixed text when nothing is thrown makes the comparison fail with a readable message.
// An exception of another type is not caught here and fails the test by itself.
std::wstring MessageOf(const auto& operation)
{
    try {
        operation();
    } catch (const BootstrapException& failure) {
        return failure.Message();
    }
    return L"(no failure)";
}

TEST(ManifestPaths, AreThePrefixWithTheirSuffixInTheFolder)
{
    EXPECT_EQ(InstallManifestPath(L"C:\\Apps\\Vidlark", L".vidlark"), L"C:\\Apps\\Vidlark\\.vidlark-install.json");
    EXPECT_EQ(FilesManifestPath(L"C:\\Apps\\Vidlark", L".vidlark"), L"C:\\Apps\\Vidlark\\.vidlark-files.json");
    // A folder that already ends in a separator gets no second one, and "/" is left as it was
    // given rather than turned into a backslash.
    EXPECT_EQ(FilesManifestPath(L"C:\\Apps\\Orvanta\\", L".orvanta-media-downloader"),
              L"C:\\Apps\\Orvanta\\.orvanta-media-downloader-files.json");
    EXPECT_EQ(InstallManifestPath(L"C:/Apps/", L".vidlark"), L"C:/Apps/.vidlark-install.json");
}

TEST(WriteJsonFile, WritesTheInstallManifestByteForByte)
{
    TempFolder folder;
    const std::wstring path = folder / L".vidlark-install.json";
    WriteJsonFile(path, MakeInstallManifest(CurrentProduct()));
    // The text is pinned to the byte, including the two-space indent and the missing line break at
    // the end. It holds the version as well, so it has to change together with the one
    // CurrentProduct() gives.
    EXPECT_EQ(ReadFileBytes(path), "{\n  \"product\": \"Vidlark\",\n  \"version\": \"1.6.49\"\n}");
}

TEST(WriteJsonFile, WritesIndentedRawUtf8WithSortedKeysAndNoFinalLineBreak)
{
    // The library's default object type keeps its keys sorted, so "product" comes out ahead of
    // "version" even when they were given the other way round.
    const struct {
        const char* name;
        json value;
        std::string bytes;
    } cases[] = {
        {"empty object", json::object(), "{}"},
        {"empty array", json::array(), "[]"},
        {"files manifest",
         json::array({"Vidlark.exe", "extension/manifest.json", "VidlarkSetup.exe"}),
         "[\n  \"Vidlark.exe\",\n  \"extension/manifest.json\",\n  \"VidlarkSetup.exe\"\n]"},
        {"keys out of order", json::object({{"version", "1"}, {"product", "P"}}),
         "{\n  \"product\": \"P\",\n  \"version\": \"1\"\n}"},
        {"non-ASCII letters", json::array({"видео/файл.txt"}), "[\n  \"видео/файл.txt\"\n]"},
        {"backslash", json::array({"extension\\icons\\128.png"}), "[\n  \"extension\\\\icons\\\\128.png\"\n]"},
    };
    TempFolder folder;
    const std::wstring path = folder / L"value.json";
    for (const auto& c : cases) {
        // Each value replaces a longer earlier content: the file is truncated, not overlaid.
        WriteFileBytes(path, std::string(200, 'x'));
        WriteJsonFile(path, c.value);
        EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.name;
    }
}

TEST(WriteJsonFile, RefusesInvalidUtf8WithTheLibrarysError)
{
    TempFolder folder;
    // The byte C3 opens a two-byte UTF-8 sequence, and "(" cannot continue it.
    EXPECT_THROW(WriteJsonFile(folder / L"bad.json", json::array({"\xC3("})), json::type_error);
}

TEST(WriteJsonFile, NamesThePathWhenTheFileCannotBeWritten)
{
    TempFolder folder;
    // The parent folder is not created, so opening the file fails: the writer does not make
    // missing folders.
    const std::wstring path = folder / L"missing-folder\\.vidlark-install.json";
    EXPECT_EQ(MessageOf([&] { WriteJsonFile(path, json::object()); }), L"Could not write " + path);
}

TEST(ReadJsonFile, ReadsWhatWasWrittenAndAcceptsAByteOrderMark)
{
    TempFolder folder;
    const json value = json::object({{"product", "Видларк"}, {"files", json::array({"a\\b", "c/d"})}});
    WriteJsonFile(folder / L"plain.json", value);
    EXPECT_EQ(ReadJsonFile(folder / L"plain.json"), value);

    // The three bytes EF BB BF are the UTF-8 byte order mark that some editors put in front of a
    // file.
    WriteFileBytes(folder / L"bom.json", "\xEF\xBB\xBF{\"product\": \"Vidlark\"}");
    EXPECT_EQ(ReadJsonFile(folder / L"bom.json"), json::object({{"product", "Vidlark"}}));
}

TEST(ReadJsonFile, ReportsAMissingManifestForAFileOrAFolderThatCannotBeOpened)
{
    TempFolder folder;
    const std::wstring missing = folder / L".vidlark-files.json";
    EXPECT_EQ(MessageOf([&] { ReadJsonFile(missing); }), L"Installation manifest is missing: " + missing);

    const std::wstring aFolder = folder / L".vidlark-install.json";
    // A folder in the manifest's place cannot be opened as a file, and it gives the same message
    // as no file at all.
    std::filesystem::create_directory(aFolder);
    EXPECT_EQ(MessageOf([&] { ReadJsonFile(aFolder); }), L"Installation manifest is missing: " + aFolder);
}

TEST(ReadJsonFile, LeavesMalformedTextToTheLibrarysParser)
{
    TempFolder folder;
    const std::wstring path = folder / L"bad.json";
    // In turn: no text, a trailing comma, a comment, a second value after the first, and an object
    // that is not closed. Each must fail as a whole instead of giving a partial value.
    for (const char* text : {"", "[\"a\",]", "// note\n[]", "{} {}", "{\"product\": \"Vidlark\""}) {
        WriteFileBytes(path, text);
        EXPECT_THROW(ReadJsonFile(path), json::parse_error) << text;
    }
}

TEST(ManifestProduct, IsTheProductStringOrEmptyWhenAbsent)
{
    EXPECT_EQ(ManifestProduct(json::object({{"product", "Vidlark"}})), "Vidlark");
    // The string comes back as it stands, with its lower case and trailing blank, so a caller that
    // compares it sees the difference.
    EXPECT_EQ(ManifestProduct(json::object({{"product", "vidlark "}, {"extra", 1}})), "vidlark ");
    EXPECT_EQ(ManifestProduct(json::object({{"version", "1.6.49"}})), "");

    // A missing product gives an empty string, but a product that is no string, or a manifest that
    // is no object, is an error.
    for (const json& wrongShape : {json::array({"Vidlark"}), json(nullptr), json::object({{"product", 1}})}) {
        EXPECT_THROW(ManifestProduct(wrongShape), json::type_error) << wrongShape.dump();
    }
}

TEST(FilesManifestEntries, WalksArraysObjectsAndLoneStrings)
{
    using Entries = std::vector<std::string>;
    EXPECT_EQ(FilesManifestEntries(json::array({"b.txt", "a.txt", "b.txt"})), (Entries{"b.txt", "a.txt", "b.txt"}));
    // Object values follow the sorted keys, not the order written: "a" precedes "z", so first.txt
    // leads.
    EXPECT_EQ(FilesManifestEntries(json::object({{"z", "last.txt"}, {"a", "first.txt"}})),
              (Entries{"first.txt", "last.txt"}));
    EXPECT_EQ(FilesManifestEntries(json("only.txt")), (Entries{"only.txt"}));
    EXPECT_EQ(FilesManifestEntries(json(nullptr)), Entries{});
    EXPECT_EQ(FilesManifestEntries(json::array()), Entries{});

    // Only one level is walked, so an array inside the array is refused just like a number.
    for (const json& wrongShape : {json::array({"a.txt", 5}), json::array({json::array({"a.txt"})}), json(true)}) {
        EXPECT_THROW(FilesManifestEntries(wrongShape), json::type_error) << wrongShape.dump();
    }
}

}  // namespace
}  // namespace vidlark

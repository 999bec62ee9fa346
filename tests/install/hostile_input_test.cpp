// Hostile input in bulk: archives, relative paths and files manifests made at
// random from a fixed seed, thrown at the extraction, the path rule and the
// removal. The table tests show each rule once; these show that the rules
// hold for inputs nobody wrote down. A run must not crash or hang, must refuse
// only in the ways the system defines, and must never write or delete
// anything outside the destination or the owned set.
//
// VIDLARK_FUZZ_SEED picks another seed, VIDLARK_FUZZ_SCALE multiplies the
// number of inputs (for long runs by hand).
#include "base/errors.h"
#include "base/file_system.h"
#include "base/folder_removal.h"
#include "base/path_text.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "install/owned_removal.h"
#include "payload/link_fixture.h"
#include "payload/payload_archive.h"
#include "payload/safe_path.h"
#include "support/block_archive.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vidlark {
namespace {

using Random = std::mt19937;
using Tree = std::map<std::wstring, std::string>;  // relative path -> content ("<folder>" for folders)

uint32_t Setting(const char* name, uint32_t fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

const uint32_t Seed = Setting("VIDLARK_FUZZ_SEED", 20261215);
const uint32_t Scale = Setting("VIDLARK_FUZZ_SCALE", 1);

size_t Pick(Random& random, size_t count)
{
    return std::uniform_int_distribution<size_t>(0, count - 1)(random);
}

bool Chance(Random& random, double probability)
{
    return std::bernoulli_distribution(probability)(random);
}

// What hostile paths are made of: separators, dots, drive and device forms,
// reserved names, characters Windows refuses or reinterprets, and UTF-8 that
// is odd or invalid.
const std::vector<std::string> PathPieces = {
    "/", "\\", "//", "\\\\", ".", "..", "...", ":", "::$DATA", "C:", "c:\\", "\\\\?\\", "\\\\.\\", "\\??\\",
    "UNC\\", "server\\share\\", "CON", "nul.txt", "Com1", "conin$", "LPT9 .x", "AUX.", " ", " .", ". ",
    std::string("\0", 1), "*", "?", "<", ">", "|", "\"", "~1", "link", "sub", "a", "user.txt", "owned1.txt",
    "above.txt", "\xEF\xBC\x8F" /* fullwidth solidus */, "\xE2\x80\xAE" /* right-to-left override */,
    "\xE2\x88\x95" /* division slash */, "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0" /* Cyrillic */,
    "\xC0\xAF" /* overlong "/" */, "\xED\xA0\x80" /* lone surrogate */, "\xFF", "\xF4\x90\x80\x80" /* past U+10FFFF */,
};

std::string RandomPath(Random& random)
{
    std::string path;
    const size_t pieces = 1 + Pick(random, 6);
    for (size_t i = 0; i < pieces; ++i) {
        path += PathPieces[Pick(random, PathPieces.size())];
    }
    return path;
}

// Runs one input. Returns normally for success and for every refusal the
// system defines; records a failure for anything else.
void ExpectDefinedOutcome(const std::string& input, const std::function<void()>& operation)
{
    static const std::vector<std::wstring> messages = {
        L"Invalid application payload.", L"Truncated payload.", L"Invalid payload file count.",
        L"Invalid payload entry.", L"Invalid payload block count.", L"Unexpected payload data.", L"Unsafe path in installation manifest.",
        L"Unsafe parent path in installation manifest.", L"Installation paths cannot contain links or junctions.",
        L"Installation identity does not match.",
    };
    static const std::vector<std::wstring> prefixes = {L"Could not extract ", L"Installation manifest is missing: ",
                                                       L"Two payload entries name the same file: ",
                                                       L"A payload entry uses a file as a folder: ",
                                                       L"A payload entry names a folder, not a file: ",
                                                       L"A payload entry holds a name Windows cannot create: "};
    try {
        operation();
    } catch (const BootstrapException& refusal) {
        const std::wstring& message = refusal.Message();
        const bool defined =
            std::find(messages.begin(), messages.end(), message) != messages.end() ||
            std::any_of(prefixes.begin(), prefixes.end(), [&](const std::wstring& p) { return message.starts_with(p); });
        EXPECT_TRUE(defined) << "undefined refusal \"" << WideToUtf8(message) << "\" for input "
                             << testing::PrintToString(input);
    } catch (const std::system_error&) {
        // The file system's own errors and invalid UTF-8 in a path are defined
        // outcomes (filesystem_error derives from system_error).
    } catch (const nlohmann::json::exception&) {
        // Malformed manifests leave as the JSON library's error.
    } catch (...) {
        ADD_FAILURE() << "unexpected exception for input " << testing::PrintToString(input);
    }
}

// Every file and folder below `folder`, without entering folder links.
void Walk(const std::wstring& folder, const std::wstring& relative, Tree& tree)
{
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry));
    if (!search) {
        return;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = JoinPath(folder, name);
        const std::wstring key = relative.empty() ? name : relative + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            tree[key] = "<link>";
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[key] = "<folder>";
            Walk(path, key, tree);
        } else {
            tree[key] = test::ReadFileBytes(path);
        }
    } while (FindNextFileW(search.Get(), &entry));
}

Tree Snapshot(const std::wstring& folder)
{
    Tree tree;
    Walk(folder, L"", tree);
    return tree;
}

// The tree less the entries that `drop` names.
Tree Without(Tree tree, const std::function<bool(const std::wstring&)>& drop)
{
    std::erase_if(tree, [&](const auto& entry) { return drop(entry.first); });
    return tree;
}

// --- archives ---------------------------------------------------------------

struct ArchiveEntry {
    std::string path;
    std::string data;
};

using test::AppendUint32;

enum class ArchiveForm { Stored, Compressed };

std::string Pack(const std::vector<ArchiveEntry>& entries, uint32_t count, ArchiveForm form)
{
    if (form == ArchiveForm::Compressed) {
        // The files in two blocks, the first half and the rest, each packed
        // as the packer packs it; the count as given.
        std::vector<test::RawBlock> blocks;
        std::vector<test::RawEntry> listed;
        const size_t half = entries.size() / 2;
        for (const auto& [from, to] : {std::pair{size_t{0}, half}, std::pair{half, entries.size()}}) {
            std::string content;
            for (size_t index = from; index < to; ++index) {
                listed.push_back({entries[index].path, static_cast<uint32_t>(entries[index].data.size()),
                                  static_cast<uint32_t>(blocks.size()), static_cast<uint32_t>(content.size())});
                content += entries[index].data;
            }
            const std::string frame = content.empty() ? std::string() : test::ZstdFrame(content);
            blocks.push_back({frame.size() < content.size() ? frame : content, static_cast<uint32_t>(content.size())});
        }
        return test::BlockArchiveBytes(count, static_cast<uint32_t>(blocks.size()), blocks, listed);
    }
    std::string bytes = "VLPAK001";
    AppendUint32(bytes, count);
    for (const ArchiveEntry& entry : entries) {
        AppendUint32(bytes, static_cast<uint32_t>(entry.path.size()));
        AppendUint32(bytes, static_cast<uint32_t>(entry.data.size()));
        bytes += entry.path + entry.data;
    }
    return bytes;
}

std::string MutatedArchive(Random& random, ArchiveForm form)
{
    std::vector<ArchiveEntry> entries = {
        {"Vidlark.exe", "MZ stand-in"}, {"sub/data.bin", std::string("\0\x01\x02\xFF", 4)}, {"extension/manifest.json", "{}"}};
    if (form == ArchiveForm::Compressed) {
        // A frame that, damaged or given a smaller size, could write far
        // more than the files it stands for.
        entries.push_back({"sub/zeros.bin", std::string(64 * 1024, '\0')});
    }
    uint32_t count = static_cast<uint32_t>(entries.size());
    // Entry-level changes first, then byte-level ones on the packed bytes.
    for (size_t change = 1 + Pick(random, 3); change > 0; --change) {
        switch (Pick(random, 4)) {
        case 0:
            entries[Pick(random, entries.size())].path = RandomPath(random);
            break;
        case 1:
            entries.push_back({RandomPath(random), "x"});
            count = static_cast<uint32_t>(entries.size());
            break;
        case 2:
            std::swap(entries[Pick(random, entries.size())], entries[Pick(random, entries.size())]);
            break;
        default: {
            const uint32_t counts[] = {0, count - 1, count + 1, 10000, 10001, 0xFFFFFFFF};
            count = counts[Pick(random, std::size(counts))];
        }
        }
    }
    std::string bytes = Pack(entries, count, form);
    for (size_t change = Pick(random, 3); change > 0; --change) {
        switch (Pick(random, 4)) {
        case 0:
            bytes[Pick(random, bytes.size())] ^= static_cast<char>(1 << Pick(random, 8));
            break;
        case 1:
            bytes.resize(Pick(random, bytes.size() + 1));
            break;
        case 2:  // a length field anywhere after the header, overwritten
            if (bytes.size() >= 16) {
                const size_t at = 12 + Pick(random, bytes.size() - 15);
                const uint32_t lengths[] = {0, 1, 4096, 4097, 0x7FFFFFFF, 0xFFFFFFFF};
                std::string field;
                AppendUint32(field, lengths[Pick(random, std::size(lengths))]);
                bytes.replace(at, 4, field);
            }
            break;
        default:
            bytes += std::string(1 + Pick(random, 8), static_cast<char>(Pick(random, 256)));
        }
        if (bytes.empty()) {
            break;
        }
    }
    return bytes;
}

void ExtractMutatedArchives(ArchiveForm form, uint32_t seed)
{
    Random random(seed);
    const test::TempFolder sandbox;
    test::WriteFileBytes(sandbox.Path() / L"above.txt", "above");
    test::WriteFileBytes(sandbox.Path() / L"sibling" / L"keep.txt", "keep");
    const std::wstring destination = sandbox / L"dest";
    const auto inDestination = [](const std::wstring& path) { return path == L"dest" || path.starts_with(L"dest\\"); };
    const Tree before = Snapshot(sandbox.Path().wstring());

    const uint32_t inputs = 400 * Scale;
    for (uint32_t i = 0; i < inputs; ++i) {
        const std::string archive = MutatedArchive(random, form);
        ExpectDefinedOutcome(archive, [&] {
            for (const std::string& path : ExtractPayloadArchive(std::as_bytes(std::span(archive)), destination)) {
                EXPECT_TRUE(PathExists(ResolveOwnedPath(destination, path))) << "listed but not written: " << path;
            }
        });
        ASSERT_EQ(Without(Snapshot(sandbox.Path().wstring()), inDestination), before)
            << "written outside the destination by " << testing::PrintToString(archive);
        RemoveFolderTree(destination);
        // Read without writing, as an install does first: every block lies
        // inside the archive, and every entry inside its block.
        ExpectDefinedOutcome(archive, [&] {
            const std::span<const std::byte> bytes = std::as_bytes(std::span(archive));
            const PayloadArchive read = ReadPayloadArchive(bytes);
            for (const PayloadBlock& block : read.blocks) {
                EXPECT_TRUE(block.held.data() >= bytes.data() &&
                            block.held.data() + block.held.size() <= bytes.data() + bytes.size())
                    << "a block outside the archive";
            }
            for (const PayloadEntry& entry : read.entries) {
                ASSERT_LT(entry.block, read.blocks.size()) << entry.relativePath;
                EXPECT_LE(uint64_t{entry.offset} + entry.size, read.blocks[entry.block].size) << entry.relativePath;
            }
        });
    }
    std::cout << "archives tried: " << inputs << ", seed " << seed << "\n";
}

TEST(HostileInput, MutatedArchivesWriteNothingOutsideTheDestination)
{
    ExtractMutatedArchives(ArchiveForm::Stored, Seed);
}

TEST(HostileInput, MutatedCompressedArchivesWriteNothingOutsideTheDestination)
{
    ExtractMutatedArchives(ArchiveForm::Compressed, Seed + 3);
}

// --- relative paths -----------------------------------------------------------

const std::wstring FuzzBase = test::LinkFixture + L"\\fuzz\\install";

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() &&
           CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

TEST(HostileInput, RandomRelativePathsResolveInsideTheBaseAndNeverThroughALink)
{
    ASSERT_TRUE(test::LinkFixtureIsReady());
    Random random(Seed + 1);
    const uint32_t inputs = 5000 * Scale;
    for (uint32_t i = 0; i < inputs; ++i) {
        const std::string relative = RandomPath(random);
        ExpectDefinedOutcome(relative, [&] {
            const std::wstring resolved = ResolveOwnedPath(FuzzBase, relative);
            // Where Windows would open it: the base or something below it (".",
            // "..." and " " name the base itself, as Windows drops trailing
            // dots and spaces), and not through the link that lies in it.
            const std::wstring opened = FullPathName(resolved);
            EXPECT_TRUE(StartsWithIgnoringCase(opened + L"\\", FuzzBase + L"\\"))
                << testing::PrintToString(relative) << " opens " << WideToUtf8(opened);
            EXPECT_FALSE(StartsWithIgnoringCase(opened + L"\\", FuzzBase + L"\\link\\"))
                << testing::PrintToString(relative) << " goes through the link";
        });
    }
    std::cout << "relative paths tried: " << inputs << ", seed " << Seed + 1 << "\n";
}

// --- files manifests ------------------------------------------------------------

const std::vector<std::wstring> OwnedFiles = {L"owned1.txt", L"sub\\owned2.txt", L"sub\\deeper\\owned3.txt"};

nlohmann::json RandomEntry(Random& random)
{
    switch (Pick(random, 4)) {
    case 0: return WideToUtf8(OwnedFiles[Pick(random, OwnedFiles.size())]);
    case 1: return "sub";
    default: {
        std::string path = RandomPath(random);
        // The library refuses to serialise invalid UTF-8; such entries reach
        // the reader through raw bytes below instead.
        try {
            (void)nlohmann::json(path).dump();
            return path;
        } catch (const nlohmann::json::exception&) {
            return "link/precious.txt";
        }
    }
    }
}

std::string RandomFilesManifest(Random& random)
{
    nlohmann::json entries = nlohmann::json::array();
    for (size_t count = Pick(random, 6); count > 0; --count) {
        entries.push_back(RandomEntry(random));
    }
    switch (Pick(random, 8)) {
    case 0: return nlohmann::json{{"files", entries}}.dump();
    case 1: entries.push_back(42); return entries.dump();
    case 2: return "[\"owned1.txt\", \"" + std::string("\xC0\xAF") + "\"]";
    case 3: return entries.dump().substr(0, Pick(random, entries.dump().size() + 1));
    default: return entries.dump();
    }
}

TEST(HostileInput, RandomFilesManifestsDeleteNothingOutsideTheOwnedSet)
{
    ASSERT_TRUE(test::LinkFixtureIsReady());
    Random random(Seed + 2);
    const std::wstring fuzzRoot = test::LinkFixture + L"\\fuzz";
    // What removal may touch: the owned files, their folders and the manifests.
    const auto removable = [](const std::wstring& path) {
        return path == L"install\\owned1.txt" || path == L"install\\sub" || path.starts_with(L"install\\sub\\") ||
               path.starts_with(L"install\\.vidlark-");
    };
    const Tree before = Without(Snapshot(fuzzRoot), removable);
    ASSERT_EQ(before.at(L"kept\\precious.txt"), "precious\n");
    ASSERT_EQ(before.at(L"install\\link"), "<link>");

    const uint32_t inputs = 150 * Scale;
    for (uint32_t i = 0; i < inputs; ++i) {
        for (const std::wstring& file : OwnedFiles) {
            test::WriteFileBytes(JoinPath(FuzzBase, file), "owned");
        }
        const std::string identity = Chance(random, 0.9) ? "{\"product\": \"Vidlark\"}" : "{\"product\": \"vidlark\"}";
        const std::string files = RandomFilesManifest(random);
        test::WriteFileBytes(JoinPath(FuzzBase, L".vidlark-install.json"), identity);
        test::WriteFileBytes(JoinPath(FuzzBase, L".vidlark-files.json"), files);

        ExpectDefinedOutcome(files, [&] { RemoveOwnedFiles(FuzzBase, L".vidlark", "Vidlark"); });
        ASSERT_EQ(Without(Snapshot(fuzzRoot), removable), before)
            << "deleted or wrote outside the owned set with " << testing::PrintToString(files);

        RemoveFolderTree(JoinPath(FuzzBase, L"sub"));
        for (const wchar_t* name : {L"owned1.txt", L".vidlark-install.json", L".vidlark-files.json"}) {
            DeleteFileW(JoinPath(FuzzBase, name).c_str());
        }
    }
    std::cout << "files manifests tried: " << inputs << ", seed " << Seed + 2 << "\n";
}

}  // namespace
}  // namespace vidlark

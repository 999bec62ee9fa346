/*
 * Checks who owns the files in an installation folder and what an upgrade may therefore touch. The
 * first tests work on lists of paths alone: when two spellings mean one file, which entries a new
 * version drops, and which list holds while both versions are on disk. The InstallFolder fixture
 * then repeats this with real files: Check reads the earlier installation and passes it to the
 * refusal of foreign files, and RemoveNoLongerOwned deletes what the new list lacks. Both are
 * judged by listing the folder afterwards.
 */
#include "base/errors.h"
#include "base/product_identity.h"
#include "install/install_ownership.h"
#include "install/installation_manifests.h"

#include "support/failure_matchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vidlark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using List = std::vector<std::string>;

// Separators, repeated separators, "." elements, letter case and trailing dots or blanks must not
// matter, while a missing element or a separator in another place must. "a.b/c" and "a/b.c" have
// the same characters in another order and guard against a comparison that blurs dots and
// separators.
TEST(InstallOwnership, NamesOneFileTheWayWindowsOpensIt)
{
    const struct {
        const char* left;
        const char* right;
        bool same;
    } cases[] = {
        {"extension/manifest.json", "EXTENSION\\Manifest.JSON", true},
        {"extension//icons\\\\128.png", "extension/icons/128.png", true},
        {"./extension/./manifest.json", "extension/manifest.json", true},
        {"Vidlark.exe. ", "Vidlark.exe", true},
        {"видео/Файл.txt", "ВИДЕО/файл.TXT", true},
        {"extension/manifest.json", "extension/manifest.jso", false},
        {"extension/manifest.json", "manifest.json", false},
        {"extension", "extension/manifest.json", false},
        {"a.b/c", "a/b.c", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameOwnedFile(c.left, c.right), c.same) << c.left << " | " << c.right;
        // Swapped arguments must give the same answer, since callers may hold the earlier or the
        // new path on either side.
        EXPECT_EQ(SameOwnedFile(c.right, c.left), c.same) << c.right << " | " << c.left;
    }
}

// The owned-file sets look a path up by its key: wherever the key and the
// comparison part, an upgrade would remove a file it still installs, or keep
// one no version owns. Every pair of these spellings is compared both ways:
// letter case outside ASCII (Cyrillic, Greek's final sigma, Turkish dotted
// and dotless i, the sharp s and its capital, the Kelvin sign, titlecase
// digraphs, full-width letters, letters beyond the basic plane), separators,
// "." elements and the dots and blanks Windows drops.
TEST(InstallOwnership, TheKeyOfAPathAgreesWithTheComparisonForEveryPair)
{
    const char* const spellings[] = {
        "Vidlark.exe", "VIDLARK.EXE", "vidlark.exe. ", "./Vidlark.exe", "Vidlark.ex", "Vidlark.exe/x",
        "a.b/c", "a/b.c", "a//b\\c", "A/B/C", "a/b/c/", "a/./b/c",
        "видео/Файл.txt", "ВИДЕО/ФАЙЛ.TXT", "видео/файл.txt", "видео/Фаил.txt",
        "σ.txt", "Σ.txt", "ς.txt", "µ.txt", "Μ.txt", "ÿ.txt", "Ÿ.txt",
        "ı.txt", "I.txt", "i.txt", "İ.txt", "ß.txt", "ẞ.txt", "SS.txt",
        "K.txt", "k.txt", "\xE2\x84\xAA.txt" /* the Kelvin sign */, "ǅ.txt", "Ǆ.txt", "ǆ.txt",
        "ａｂｃ.txt", "ＡＢＣ.txt", "\xF0\x90\x90\x80.txt", "\xF0\x90\x90\xA8.txt" /* Deseret, upper and lower */,
        "", ".", "/",
    };
    // The loops also pair each spelling with itself, so a path whose key or comparison is not even
    // equal to itself would show up here.
    for (const char* left : spellings) {
        for (const char* right : spellings) {
            const bool same = SameOwnedFile(left, right);
            EXPECT_EQ(OwnedFileKey(left) == OwnedFileKey(right), same) << left << " | " << right;
            // With one entry on each side the result is empty exactly when the new entry covers
            // the old one. This ties the set lookup to the same answer as the direct comparison.
            EXPECT_EQ(NoLongerOwned({left}, {right}).empty(), same) << left << " | " << right;
        }
    }
}

TEST(InstallOwnership, TheListWrittenFirstKeepsWhatTheEarlierVersionOwnedAndTheNewOneLacks)
{
    const List earlier = {"Vidlark.exe", "Extension\\Manifest.JSON", "plugins/old.dll", "VidlarkSetup.exe"};
    const List next = {"Vidlark.exe", "extension/manifest.json", "extension/new.js", "VidlarkSetup.exe"};

    // The manifest entry differs from its new spelling in separator and letter case only, so it
    // counts as still owned and just plugins/old.dll is left over.
    EXPECT_EQ(NoLongerOwned(earlier, next), List{"plugins/old.dll"});
    // The new entries come first in their own order and spelling, and the leftovers follow. A file
    // that both versions own appears once, as the new list spells it.
    EXPECT_EQ(OwnedWhileInstalling(earlier, next),
              (List{"Vidlark.exe", "extension/manifest.json", "extension/new.js", "VidlarkSetup.exe",
                    "plugins/old.dll"}));
    // With no earlier installation there are no leftovers, so the new list comes back unchanged.
    EXPECT_EQ(OwnedWhileInstalling({}, next), next);
}

TEST(InstallOwnership, EntriesNoLongerOwnedKeepTheirOrderAndEverySpellingAnEarlierListGaveThem)
{
    // Three of these entries name the same dropped file: z/old.dll twice and Z\OLD.DLL once. All
    // three must come through, so leftovers are filtered against the new list but not against each
    // other. Both spellings of Vidlark.exe drop out, which leaves four entries.
    const List earlier = {"z/old.dll", "Vidlark.exe", "a/old.dll", "Z\\OLD.DLL", "vidlark.EXE", "z/old.dll"};
    const List next = {"Vidlark.exe", "b/new.dll"};

    EXPECT_EQ(NoLongerOwned(earlier, next), (List{"z/old.dll", "a/old.dll", "Z\\OLD.DLL", "z/old.dll"}));
    EXPECT_EQ(OwnedWhileInstalling(earlier, next),
              (List{"Vidlark.exe", "b/new.dll", "z/old.dll", "a/old.dll", "Z\\OLD.DLL", "z/old.dll"}));
}

// A folder an install meets, with the current product's manifest names.
class InstallFolder : public ::testing::Test {
protected:
    // The non-ASCII folder name makes the tests fail if a path is narrowed to the ANSI code page
    // on its way to the file system or into a message.
    InstallFolder() : folder(temp.Path() / L"Видларк") { fs::create_directories(folder); }

    std::wstring Path(const std::wstring& relative) const { return (folder / relative).wstring(); }
    void WriteFile(const std::wstring& relative) const { test::WriteFileBytes(folder / relative, "content"); }
    void WriteMarker(const std::string& text) const { test::WriteFileBytes(folder / L".vidlark-install.json", text); }
    void WriteList(const json& list) const { WriteJsonFile(Path(L".vidlark-files.json"), list); }

    // Lists files only, so an emptied folder does not show in the result. Directory iteration has
    // no promised order, hence the sort, and the generic form gives "/" as separator whatever the
    // tests wrote.
    std::vector<std::wstring> Files() const
    {
        std::vector<std::wstring> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path().lexically_relative(folder).generic_wstring());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The message the check throws, or none when the install may go ahead.
    std::optional<std::wstring> Check(const List& targets) const
    {
        // Both steps run inside the try, as an install would run them in turn: a marker of another
        // product, for example, may be refused while reading, before any target is looked at.
        // Other exception types pass through and fail the test.
        try {
            const EarlierInstallation earlier = ReadEarlierInstallation(folder.wstring(), CurrentProduct());
            RefuseForeignFiles(folder.wstring(), CurrentProduct(), earlier, targets);
            return std::nullopt;
        } catch (const BootstrapException& failure) {
            return failure.Message();
        }
    }

    // The message uses Windows separators, so callers pass the relative path with backslashes,
    // unlike the "/" form that Files returns.
    std::wstring Foreign(const std::wstring& relative) const
    {
        return L"The installation folder holds a file that Vidlark did not install: " + folder.wstring() + L"\\" +
               relative;
    }

    // Members are constructed in the order of declaration, and folder is built from temp.Path(),
    // so temp has to stay first.
    test::TempFolder temp;
    fs::path folder;
};

TEST_F(InstallFolder, AFileOfThePayloadsNameIsRefusedUnlessTheInstallationThereOwnsIt)
{
    const std::string ours = R"({"product": "Vidlark", "version": "1.6.49"})";
    // The order matters: when several foreign files are present, the refusal names the first one
    // in this list.
    const List targets = {"Vidlark.exe", "extension/manifest.json", "VidlarkSetup.exe"};
    const struct {
        const char* name;
        // Runs after the folder has been emptied, so each case describes the whole content of the
        // folder.
        std::function<void()> prepare;
        std::optional<std::wstring> refused;  // relative path named by the message
    } cases[] = {
        {"no installation, no file of those names", [] {}, std::nullopt},
        {"the user's own files, no manifests", [&] { WriteFile(L"extension/manifest.json"); },
         L"extension\\manifest.json"},
        {"several of the user's files: the first of the targets is named",
         [&] {
             // Written first and yet not the one named: it stands third among the targets, and
             // extension/manifest.json second.
             WriteFile(L"VidlarkSetup.exe");
             WriteFile(L"extension/manifest.json");
         },
         L"extension\\manifest.json"},
        {"an installation owning every file, spelled otherwise",
         [&] {
             WriteFile(L"Vidlark.exe");
             WriteFile(L"extension/manifest.json");
             WriteMarker(ours);
             // VidlarkSetup.exe is a target missing from this list, but it is not on disk either,
             // so there is nothing to refuse.
             WriteList(json::array({"vidlark.EXE", "extension\\Manifest.json"}));
         },
         std::nullopt},
        {"an installation whose list lacks one file",
         [&] {
             WriteFile(L"Vidlark.exe");
             WriteFile(L"extension/manifest.json");
             WriteMarker(ours);
             // The marker proves an installation of this product, yet ownership is decided file by
             // file through the list.
             WriteList(json::array({"Vidlark.exe"}));
         },
         L"extension\\manifest.json"},
        {"a marker whose list is gone owns nothing",
         [&] {
             // The file is refused although the marker beside it is ours, because without a list
             // there is no record that the product installed it.
             WriteFile(L"VidlarkSetup.exe");
             WriteMarker(ours);
         },
         L"VidlarkSetup.exe"},
        {"another product's marker", [&] { WriteMarker(R"({"product": "Orvanta Media Downloader"})"); },
         L".vidlark-install.json"},
        {"a marker that is not JSON", [&] { WriteMarker("{"); }, L".vidlark-install.json"},
        {"a list without a marker", [&] { WriteList(json::array({"Vidlark.exe"})); }, L".vidlark-files.json"},
    };
    for (const auto& c : cases) {
        // Files left by the previous case would otherwise turn up as foreign or owned in this one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.prepare();
        const std::vector<std::wstring> before = Files();

        const std::optional<std::wstring> message = Check(targets);

        EXPECT_EQ(message, c.refused ? std::optional(Foreign(*c.refused)) : std::nullopt) << c.name;
        // The check runs ahead of an install and must leave the folder as it was, whether it
        // passes or refuses.
        EXPECT_EQ(Files(), before) << c.name;
    }
}

TEST_F(InstallFolder, AFolderThatDoesNotExistYetHoldsNothingForeign)
{
    // The fixture's constructor created the folder, so it has to go first. A first install into a
    // new folder must pass instead of failing on the missing path.
    fs::remove_all(folder);
    EXPECT_EQ(Check({"Vidlark.exe"}), std::nullopt);
}

TEST_F(InstallFolder, OnlyFilesTheNewListLacksAreRemovedAndNeverTheManifests)
{
    for (const wchar_t* file : {L"Vidlark.exe", L"extension/manifest.json", L"plugins/old.dll", L"user.txt",
                                L".vidlark-install.json", L".vidlark-files.json"}) {
        WriteFile(file);
    }
    // The earlier list names both manifests, one in another letter case, and the new list has
    // neither. By the list rule alone they would be deleted, so their survival shows that they are
    // held back separately.
    const List earlier = {"Vidlark.exe", "Extension\\Manifest.JSON", "plugins/old.dll", ".vidlark-install.json",
                          ".VIDLARK-files.json"};

    RemoveNoLongerOwned(folder.wstring(), CurrentProduct(), earlier, {"Vidlark.exe", "extension/manifest.json"});

    // Only plugins/old.dll is gone. user.txt stays because no earlier version listed it, and the
    // extension manifest stays because its two spellings name one file.
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L".vidlark-files.json", L".vidlark-install.json",
                                                  L"Vidlark.exe", L"extension/manifest.json", L"user.txt"}));
}

TEST_F(InstallFolder, AnEarlierEntryThatIsRefusedRemovesNothing)
{
    WriteFile(L"old.dll");
    const auto removeOld = [&] {
        // The good entry stands ahead of the bad one on purpose: if entries were deleted while
        // being checked, old.dll would be gone by the time the second is refused.
        RemoveNoLongerOwned(folder.wstring(), CurrentProduct(), {"old.dll", "../outside.dll"}, {"Vidlark.exe"});
    };
    EXPECT_THAT(removeOld, test::ThrowsFailure(L"Unsafe parent path in installation manifest."));
    EXPECT_EQ(Files(), std::vector<std::wstring>{L"old.dll"});
}

}  // namespace
}  // namespace vidlark

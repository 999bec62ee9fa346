/*
 * Runs the real setup program over folders that hold owned, foreign, outdated or blocked files,
 * and checks which of them it replaces, removes or refuses to touch. A test usually installs
 * first, then rewrites the files manifest and the files on disk to stand for another state, and
 * runs setup again. Where a run must leave things alone or restore them, a state captured
 * beforehand is compared with one captured afterwards, so the capture has to come after the
 * preparation it should include. Runs expected to fail go through RunSetup, which gives the exit
 * code.
 */
#include "installation_fixture.h"

#include "base/unique_handle.h"

#include <algorithm>
#include <functional>

namespace vidlark::test {
namespace {

using InstallOwnership = InstallationTest;

// The files manifest of an installation as written by `entries`, one line.
void WriteFilesManifest(const std::wstring& folder, const std::vector<std::string>& entries)
{
    std::string text = "[";
    for (const std::string& entry : entries) {
        // Only the opening bracket is there before the first entry, so size 1 means no comma yet:
        // a and b give ["a","b"], and an empty list gives []. Entries are pasted in unescaped, so
        // a backslash must arrive already doubled for JSON.
        text += (text.size() == 1 ? "\"" : ",\"") + entry + "\"";
    }
    WriteFileBytes(folder + L"\\.vidlark-files.json", text + "]");
}

// The payload's entries come first, then three names added by hand. Callers get their own copy to
// edit, and those that insert at begin() + 1 rely on it not being empty.
std::vector<std::string> InstalledEntries()
{
    std::vector<std::string> entries = PayloadEntries();
    entries.insert(entries.end(), {"VidlarkSetup.exe", "com.orvanta.vidlark.json", "com.orvanta.clip_subtitles.json"});
    return entries;
}

TEST_F(InstallOwnership, FilesOfThePayloadsNamesThatAreNotOwnedStopTheInstallBeforeAnythingChanges)
{
    const std::wstring folder = temp / L"My ext";
    const struct {
        const char* name;
        // Returns void because ASSERT_TRUE needs that; a failed one leaves only the lambda.
        std::function<void()> prepare;
        std::wstring named;  // the file the message names
    } cases[] = {
        {"a folder of the user's own with an extension of the same layout",
         [&] {
             WriteFileBytes(folder + L"\\extension\\manifest.json", "the user's extension");
             // Not a name the refusal mentions: it is here to show that unrelated files stay as
             // they were too.
             WriteFileBytes(folder + L"\\notes.txt", "the user's notes");
         },
         L"extension\\manifest.json"},
        {"an installation whose files manifest does not list a file that is there",
         [&] {
             ASSERT_TRUE(Install(folder));
             std::vector<std::string> entries = InstalledEntries();
             // The file stays on disk and only its line goes, so it has a payload name but no
             // owner on record.
             std::erase(entries, "extension/manifest.json");
             WriteFilesManifest(folder, entries);
         },
         L"extension\\manifest.json"},
        {"an installation marker whose files manifest is gone: it owns nothing",
         [&] {
             WriteFileBytes(folder + L"\\.vidlark-install.json", R"({"product": "Vidlark", "version": "1.6.49"})");
             WriteFileBytes(folder + L"\\extension\\manifest.json", "the user's extension");
         },
         L"extension\\manifest.json"},
        {"another product's installation marker",
         [&] { WriteFileBytes(folder + L"\\.vidlark-install.json", R"({"product": "Orvanta Media Downloader"})"); },
         L".vidlark-install.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one folder and one of them makes a real installation there, so each must
        // start without the last one's traces.
        ForgetInstallations();
        std::filesystem::remove_all(folder);
        c.prepare();
        // Taken after prepare, so a row that installs has its registrations and shortcuts in the
        // baseline.
        const InstallationState before = CaptureState(folder);

        EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder)), 1u);
        EXPECT_EQ(ErrorLogMessage(),
                  "The installation folder holds a file that Vidlark did not install: " + Utf8(folder + L"\\" + c.named));
        EXPECT_EQ(Differences(before, CaptureState(folder)), std::vector<std::string>{});
    }
}

TEST_F(InstallOwnership, AnUpgradeRemovesTheFilesOnlyTheEarlierVersionOwned)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const InstallationState clean = CaptureState(folder);

    // An earlier version that had two files more, and that spelled one path
    // otherwise: that file is still the new version's and must stay.
    std::vector<std::string> earlier = InstalledEntries();
    // The literal holds two backslashes, which JSON reads as one: the manifest names
    // Extension\Manifest.JSON, on Windows the same file as extension/manifest.json. Compared as
    // plain text, it would look like a file only the earlier version had.
    std::replace(earlier.begin(), earlier.end(), std::string("extension/manifest.json"),
                 std::string("Extension\\\\Manifest.JSON"));
    earlier.insert(earlier.begin() + 1, "plugins/old.dll");
    earlier.push_back("old-readme.txt");
    WriteFilesManifest(folder, earlier);
    WriteFileBytes(folder + L"\\plugins\\old.dll", "old");
    WriteFileBytes(folder + L"\\old-readme.txt", "old");

    // The same setup program plays the newer version; only the edited list and the two extra files
    // make the installation look older.
    ASSERT_TRUE(Install(folder));
    for (const std::string& difference : Differences(clean, CaptureState(folder))) {
        ADD_FAILURE() << difference;
    }
    // Shows that the list left by the upgrade still covers every file in the folder.
    ASSERT_TRUE(Uninstall(folder));
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
}

// An earlier version's files stay named in the files manifest until they are
// gone: a list that dropped them sooner would leave a file that no uninstall
// removes, and that every later version naming it is refused over.
TEST_F(InstallOwnership, AnUpgradeThatFailsMidwayLeavesNothingTheUninstallMisses)
{
    const std::wstring folder = temp / L"Vidlark";
    const struct {
        const char* name;
        const wchar_t* held;  // open without write or delete sharing while the upgrade runs
    } cases[] = {
        {"a payload file that cannot be written", L"extension\\manifest.json"},
        {"an earlier version's file that cannot be removed", L"old-readme.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetInstallations();
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(Install(folder));
        std::vector<std::string> earlier = InstalledEntries();
        earlier.insert(earlier.begin() + 1, "plugins/old.dll");
        earlier.push_back("old-readme.txt");
        WriteFilesManifest(folder, earlier);
        WriteFileBytes(folder + L"\\plugins\\old.dll", "old");
        WriteFileBytes(folder + L"\\old-readme.txt", "old");
        {
            UniqueFileHandle holder(CreateFileW((folder + L"\\" + c.held).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(holder);
            EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder)), 1u);
        }
        // Must follow the block above, whose end closes the handle; until then the held file could
        // not be deleted.
        ASSERT_TRUE(Uninstall(folder));
        EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
    }
}

TEST_F(InstallOwnership, OwnedFilesMarkedReadOnlyOrHiddenAreReplaced)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const InstallationState clean = CaptureState(folder);

    // Read-only makes Windows refuse writing and deleting. Hidden or system makes CreateFileW with
    // CREATE_ALWAYS fail unless the call passes the same attributes.
    constexpr DWORD blocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const struct {
        const wchar_t* file;
        DWORD attributes;
        bool damaged;  // the manifests must stay readable
    } cases[] = {
        {L"Vidlark.exe", FILE_ATTRIBUTE_READONLY, true},
        {L"extension\\content.js", FILE_ATTRIBUTE_HIDDEN, true},
        {L"VidlarkSetup.exe", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true},
        {L"com.orvanta.vidlark.json", blocking, true},
        // Wine reports every name that starts with a dot as hidden.
        {L".vidlark-install.json", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM, false},
        {L".vidlark-files.json", FILE_ATTRIBUTE_READONLY, false},
    };
    for (const auto& c : cases) {
        if (c.damaged) {
            // Stale content makes a skipped file show up as a difference from the clean state. It
            // is written before the attributes are set, since they could block this write as well.
            WriteFileBytes(folder + L"\\" + c.file, "stale");
        }
        ASSERT_TRUE(SetFileAttributesW((folder + L"\\" + c.file).c_str(), c.attributes)) << Utf8(c.file);
    }

    ASSERT_TRUE(Install(folder));
    for (const std::string& difference : Differences(clean, CaptureState(folder))) {
        ADD_FAILURE() << difference;
    }
    for (const auto& c : cases) {
        // Masked with the row's own attributes, so others, such as archive, do not matter. A
        // missing file fails too: INVALID_FILE_ATTRIBUTES has every bit set.
        EXPECT_EQ(GetFileAttributesW((folder + L"\\" + c.file).c_str()) & c.attributes, 0u) << Utf8(c.file);
    }
}

TEST_F(InstallOwnership, AnInstallThatCannotWriteItsMarkerChangesNothing)
{
    // The marker is the first thing an install writes: a files manifest
    // written ahead of it could be left where no uninstall would act on it.
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    // The same names, but on one line: a files manifest written again in any other layout would
    // show up in the comparison.
    WriteFilesManifest(folder, InstalledEntries());
    const InstallationState before = CaptureState(folder);
    const std::wstring marker = folder + L"\\.vidlark-install.json";
    {
        // Read sharing still lets setup and CaptureState read the marker, while opening it for
        // writing fails.
        UniqueFileHandle holder(CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder)), 1u);
        EXPECT_EQ(ErrorLogMessage(), "Could not write " + Utf8(marker));
        EXPECT_EQ(Differences(before, CaptureState(folder)), std::vector<std::string>{});
    }
    // With the handle closed the same install goes through, so the failed run left nothing in its
    // way.
    EXPECT_TRUE(Install(folder));
}

}  // namespace
}  // namespace vidlark::test

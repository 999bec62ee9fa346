/*
 * Checks the removal of an installation by its own manifests: only listed files go, and only when
 * the identity and every entry pass first. The OwnedRemoval fixture builds a folder with files and
 * both manifests, runs the removal and compares the whole listing of the folder. The manifests go
 * last, so a removal that stops halfway can be finished by a second call, and several tests make
 * that second call. RemoveOwnedFilesExcept is covered too: it spares one held file and also clears
 * partial manifests.
 */
#include "base/errors.h"
#include "base/unique_handle.h"
#include "install/installation_manifests.h"
#include "install/owned_removal.h"

#include "support/failure_matchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>

namespace vidlark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Listing = std::set<std::wstring>;

// An installation folder with a non-ASCII name, so that every path on the way
// has to stay UTF-16.
class OwnedRemoval : public ::testing::Test {
protected:
    OwnedRemoval() : folder(temp.Path() / L"Видларк") { fs::create_directories(folder); }

    // Gives the native form with backslashes, which is also the form in which the expected error
    // paths are compared.
    std::wstring Path(const std::wstring& relative) const { return (folder / relative).wstring(); }

    void WriteFile(const std::wstring& relative) const { test::WriteFileBytes(folder / relative, "content"); }

    void WriteManifests(const json& installManifest, const json& filesManifest) const
    {
        WriteJsonFile(Path(L".vidlark-install.json"), installManifest);
        WriteJsonFile(Path(L".vidlark-files.json"), filesManifest);
    }

    // Fills in a valid marker for tests in which only the list matters.
    void WriteManifests(const json& filesManifest) const
    {
        WriteManifests(json::object({{"product", "Vidlark"}, {"version", "1.6.49"}}), filesManifest);
    }

    // The defaults match the marker written by the short form of WriteManifests, so a bare
    // Remove() is the ordinary, matching removal.
    void Remove(const wchar_t* prefix = L".vidlark", const char* identity = "Vidlark") const
    {
        RemoveOwnedFiles(folder.wstring(), prefix, identity);
    }

    // Every file and folder below the installation folder, folders with a
    // trailing "/".
    Listing Contents() const
    {
        // A set makes the order of iteration irrelevant. The trailing "/" keeps a folder apart
        // from a file of the same name, so folders left behind are visible to the tests.
        Listing listing;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            std::wstring relative = entry.path().lexically_relative(folder).generic_wstring();
            listing.insert(entry.is_directory() ? relative + L"/" : relative);
        }
        return listing;
    }

    // temp has to be declared before folder, whose path the constructor takes from it.
    test::TempFolder temp;
    fs::path folder;
};

TEST_F(OwnedRemoval, RemovesListedFilesAndBothManifestsButNoFolderAndNothingUnlisted)
{
    for (const wchar_t* file : {L"Vidlark.exe", L"видео.txt", L"extension/manifest.json", L"extension/icons/128.png",
                                L"user.json", L"extension/notes.txt"}) {
        WriteFile(file);
    }
    // One entry uses backslashes and one has Cyrillic letters, and both must still find their
    // files.
    WriteManifests(json::array({"Vidlark.exe", "видео.txt", "extension/manifest.json", "extension\\icons\\128.png"}));

    Remove();

    // extension/icons/ is empty by now and stays all the same, because folders are not cleaned up
    // on behalf of the files in them.
    EXPECT_EQ(Contents(), (Listing{L"extension/", L"extension/icons/", L"extension/notes.txt", L"user.json"}));
}

TEST_F(OwnedRemoval, SkipsEntriesThatAreAlreadyGoneOrListedTwice)
{
    WriteFile(L"owned.json");
    // By the time the second owned.json is reached the file is gone, so a repeated entry behaves
    // like the one that was missing from the start.
    WriteManifests(json::array({"gone.json", "owned.json", "owned.json"}));

    Remove();

    EXPECT_EQ(Contents(), Listing{});
}

TEST_F(OwnedRemoval, DeletesReadOnlyFilesAndManifests)
{
    WriteFile(L"owned.json");
    WriteManifests(json::array({"owned.json"}));
    for (const wchar_t* file : {L"owned.json", L".vidlark-install.json", L".vidlark-files.json"}) {
        // Windows refuses to delete a file with this attribute until it is cleared. If setting it
        // failed, the test would pass without trying that, hence the assertion.
        ASSERT_TRUE(SetFileAttributesW(Path(file).c_str(), FILE_ATTRIBUTE_READONLY));
    }

    Remove();

    EXPECT_EQ(Contents(), Listing{});
}

TEST_F(OwnedRemoval, LeavesAFolderWithoutBothManifestsAlone)
{
    const struct {
        const char* name;
        bool installManifest;
        bool filesManifest;
        // The prefix selects which manifests are looked for. In the last case both exist under the
        // current product's prefix, so a removal asked for the legacy prefix finds neither.
        const wchar_t* prefix;
        const char* identity;
    } cases[] = {
        {"neither manifest", false, false, L".vidlark", "Vidlark"},
        {"install manifest only", true, false, L".vidlark", "Vidlark"},
        {"files manifest only", false, true, L".vidlark", "Vidlark"},
        {"legacy product asked, current product installed", true, true, L".orvanta-media-downloader",
         "Orvanta Media Downloader"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteFile(L"owned.json");
        // Both manifests are written first and the unwanted ones deleted after, so each case
        // differs from a full installation only in what it lacks.
        WriteManifests(json::array({"owned.json"}));
        if (!c.installManifest) {
            fs::remove(Path(L".vidlark-install.json"));
        }
        if (!c.filesManifest) {
            fs::remove(Path(L".vidlark-files.json"));
        }
        const Listing before = Contents();

        // A missing manifest means there is nothing to remove, which is not an error.
        EXPECT_NO_THROW(Remove(c.prefix, c.identity)) << c.name;

        EXPECT_EQ(Contents(), before) << c.name;
    }
}

TEST_F(OwnedRemoval, RemovesNothingUnlessTheIdentityAndEveryEntryCheckOut)
{
    // It has no version, so the cases built on it also show that the product alone decides the
    // identity.
    const json current = json::object({{"product", "Vidlark"}});
    // Nearly every list opens with the good entry owned.json. A removal that deleted while it
    // checked would take that file before meeting the bad entry, and the listing would show it.
    const struct {
        const char* name;
        json installManifest;
        std::string filesManifest;  // raw text, so that malformed JSON fits the table
        std::optional<std::wstring> message;  // none: the JSON library's own error
    } cases[] = {
        {"legacy identity", json::object({{"product", "Orvanta Media Downloader"}}), R"(["owned.json"])",
         L"Installation identity does not match."},
        {"identity in other letter case", json::object({{"product", "vidlark"}}), R"(["owned.json"])",
         L"Installation identity does not match."},
        {"identity without product", json::object({{"version", "1.6.49"}}), R"(["owned.json"])",
         L"Installation identity does not match."},
        {"parent element after a good entry", current, R"(["owned.json", "../outside.json"])",
         L"Unsafe parent path in installation manifest."},
        {"absolute entry last", current, R"(["owned.json", "C:\\outside.json"])",
         L"Unsafe path in installation manifest."},
        {"alternate data stream", current, R"(["owned.json", "owned.json:stream"])",
         L"Unsafe path in installation manifest."},
        {"NUL inside an entry", current, R"(["owned.json", "owned.json\u0000.txt"])",
         L"Unsafe path in installation manifest."},
        {"entry that is not a string", current, R"(["owned.json", 7])", std::nullopt},
        {"malformed files manifest", current, R"(["owned.json",])", std::nullopt},
        {"install manifest that is not an object", json::array({"Vidlark"}), R"(["owned.json"])", std::nullopt},
    };
    // Written once for all cases: none of them may delete it, so it must still be there for the
    // next one.
    WriteFile(L"owned.json");
    for (const auto& c : cases) {
        WriteJsonFile(Path(L".vidlark-install.json"), c.installManifest);
        test::WriteFileBytes(Path(L".vidlark-files.json"), c.filesManifest);
        const Listing before = Contents();

        if (c.message) {
            EXPECT_THAT([&] { Remove(); }, test::ThrowsFailure(*c.message)) << c.name;
        } else {
            // The common base type covers both the parse error of the malformed list and the type
            // errors of the wrong shapes.
            EXPECT_THROW(Remove(), json::exception) << c.name;
        }

        EXPECT_EQ(Contents(), before) << c.name;
    }
}

TEST_F(OwnedRemoval, AFailedDeletionKeepsBothManifestsEvenWhenTheyAreListedAndASecondCallFinishes)
{
    WriteFile(L"first.json");
    WriteFile(L"full/user.json");
    WriteFile(L"last.json");
    // The manifests are listed ahead of an entry whose deletion fails: they
    // must wait for the end rather than go in list order.
    WriteManifests(json::array({".vidlark-install.json", ".vidlark-files.json", "first.json", "full", "last.json"}));

    // A try block instead of EXPECT_THROW, since the test also looks at the path and the text
    // inside the error.
    try {
        Remove();
        ADD_FAILURE() << "a folder that is not empty was removed";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), fs::path(Path(L"full")));
        EXPECT_NE(std::string(error.what()).find("remove"), std::string::npos) << error.what();
    }
    // The removal works in list order and stops at the first failure: first.json is gone, while
    // last.json, which comes after the full folder, has not been touched.
    EXPECT_EQ(Contents(), (Listing{L".vidlark-files.json", L".vidlark-install.json", L"full/", L"full/user.json",
                                   L"last.json"}));

    // Once the folder is empty its own entry can be deleted, so the second call skips the missing
    // first.json, then removes the folder, last.json and finally the manifests.
    fs::remove(Path(L"full/user.json"));
    Remove();

    EXPECT_EQ(Contents(), Listing{});
}

TEST_F(OwnedRemoval, AFileOpenWithoutDeleteSharingStopsTheRemovalUntilItIsClosed)
{
    const struct {
        const wchar_t* held;
        // What must remain after the failed call. With held.dll open, the entry after it is not
        // reached. With the list open, the owned files are already gone and only the manifests are
        // left.
        Listing left;
    } cases[] = {
        {L"held.dll", {L".vidlark-files.json", L".vidlark-install.json", L"held.dll", L"other.json"}},
        // The list goes before the marker: a marker without its list would
        // leave the list behind for good, as nothing would remove it later.
        {L".vidlark-files.json", {L".vidlark-files.json", L".vidlark-install.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "held open: " << c.held);
        WriteFile(L"held.dll");
        WriteFile(L"other.json");
        WriteManifests(json::array({"held.dll", "other.json"}));
        // Sharing is limited to reading, so the removal can still read the list while it is held,
        // but deleting the held file fails with a sharing violation.
        UniqueFileHandle held(CreateFileW(Path(c.held).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          /* lpSecurityAttributes */ nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                          /* hTemplateFile */ nullptr));
        ASSERT_TRUE(held.Valid());

        try {
            Remove();
            ADD_FAILURE() << "a file in use was deleted";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), fs::path(Path(c.held)));
            EXPECT_EQ(error.code(), std::error_code(ERROR_SHARING_VIOLATION, std::system_category())) << error.what();
        }
        EXPECT_EQ(Contents(), c.left);

        // The handle has to be closed before the second call, which then finds both manifests and
        // finishes. This also leaves the folder empty for the next case.
        held.Reset();
        Remove();

        EXPECT_EQ(Contents(), Listing{});
    }
}

TEST_F(OwnedRemoval, AHeldFileKeepsItselfAndBothManifestsForASecondCall)
{
    for (const wchar_t* file : {L"Vidlark.exe", L"VidlarkSetup.exe", L"user.json"}) {
        WriteFile(file);
    }
    WriteManifests(json::array({"Vidlark.exe", "VidlarkSetup.exe"}));
    // Spelled as a running process's image path may be: another letter case
    // and the other separator.
    const std::wstring held = folder.wstring() + L"/vidlarksetup.EXE";

    RemoveOwnedFilesExcept(folder.wstring(), L".vidlark", "Vidlark", held);
    // The manifests stay as long as an owned file does, because without them no later call would
    // know that it is still to be removed.
    EXPECT_EQ(Contents(),
              (Listing{L".vidlark-files.json", L".vidlark-install.json", L"VidlarkSetup.exe", L"user.json"}));

    // Vidlark.exe is already gone and is skipped. The file that was held goes now, and both
    // manifests after it.
    Remove();
    EXPECT_EQ(Contents(), Listing{L"user.json"});
}

TEST_F(OwnedRemoval, AHeldFileThatIsNotOwnedChangesNothing)
{
    WriteFile(L"Vidlark.exe");
    WriteFile(L"user.json");
    WriteManifests(json::array({"Vidlark.exe"}));

    // Nothing owned is being kept back here, so the removal runs to its end and deletes the
    // manifests as well.
    RemoveOwnedFilesExcept(folder.wstring(), L".vidlark", "Vidlark", Path(L"user.json"));
    EXPECT_EQ(Contents(), Listing{L"user.json"});
}

// An install stopped while renaming a manifest into place leaves its partial
// copy: an installation this program made takes it along, another product's
// removal and a refused identity leave it.
TEST_F(OwnedRemoval, PartialManifestsGoOnlyWithAnInstallationOfThisProgram)
{
    const Listing partials{L".vidlark-files.json.partial", L".vidlark-install.json.partial"};
    // Rebuilds the folder from nothing, because each call below leaves a different state. Only the
    // identity in the marker varies.
    const auto prepare = [&](const char* identity) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteFile(L"owned.json");
        for (const std::wstring& partial : partials) {
            WriteFile(partial);
        }
        WriteManifests(json::object({{"product", identity}}), json::array({"owned.json"}));
    };

    prepare("Vidlark");
    // An empty held path spares no file, so this is a full removal that also clears the partial
    // copies.
    RemoveOwnedFilesExcept(folder.wstring(), L".vidlark", "Vidlark", L"");
    EXPECT_EQ(Contents(), Listing{});

    prepare("Vidlark");
    Remove();
    // RemoveOwnedFiles deletes the listed file and both manifests but does not look for partial
    // copies, so exactly those two remain.
    EXPECT_EQ(Contents(), partials) << "removed as another product's installation";

    prepare("Other");
    // The marker names another product than the one asked for, so the call is refused before the
    // partial copies are reached.
    EXPECT_THROW(RemoveOwnedFilesExcept(folder.wstring(), L".vidlark", "Vidlark", L""), BootstrapException);
    EXPECT_EQ(Contents().count(L".vidlark-files.json.partial"), 1u) << "removed beside a foreign marker";
}

}  // namespace
}  // namespace vidlark

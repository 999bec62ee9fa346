/*
 * Checks how the setup carries a user's data from the legacy roaming folder to the application's.
 * The tests fill both folders, run the setup and compare contents, what stayed behind and, where
 * something cannot be carried over, the warnings in the setup log. Existing application files win
 * over legacy ones of the same name. Two helpers work below the usual path handling: one creates
 * names that ordinary paths cannot express, the other lists a folder's names as the system reports
 * them. The last test kills a run in the middle of a copy and expects the next one to complete it.
 */
#include "installation_fixture.h"

#include "base/folder_removal.h"
#include "base/unique_handle.h"
#include "support/roaming_data_guard.h"

#include <algorithm>
#include <map>

namespace vidlark::test {
namespace {

class LegacyData : public InstallationTest {
protected:
    // Supplies the two folders, `legacy` as the source and `application` as the destination. As a
    // member it outlives the locals of a test body, so a ScopeExit there can still use its paths.
    RoamingDataGuard roaming;
};

TEST_F(LegacyData, IsMovedByTheFirstInstallAndMergedByALaterOne)
{
    const std::wstring folder = temp / L"Vidlark";
    WriteFileBytes(roaming.legacy / L"settings.json", "legacy settings");
    WriteFileBytes(roaming.legacy / L"Загрузки" / L"список.txt", "список");

    ASSERT_TRUE(Install(folder));
    // Once everything has been carried over the legacy folder itself goes too, not just its files.
    EXPECT_FALSE(std::filesystem::exists(roaming.legacy));
    EXPECT_EQ(FilesBelow(roaming.application), (std::vector<std::wstring>{L"settings.json", L"Загрузки/список.txt"}));

    // The legacy product wrote again; the application's own settings win.
    WriteFileBytes(roaming.application / L"settings.json", "application settings");
    // settings.json now exists on both sides and history.db on the legacy side alone, so one run
    // shows both a conflict and a plain carry-over.
    WriteFileBytes(roaming.legacy / L"settings.json", "newer legacy settings");
    WriteFileBytes(roaming.legacy / L"history.db", "history");
    ASSERT_TRUE(Install(folder, L"--repair"));
    EXPECT_EQ(ReadFileBytes(roaming.application / L"settings.json"), "application settings");
    EXPECT_EQ(ReadFileBytes(roaming.application / L"history.db"), "history");
    // The losing file is kept where it was, so the user's newer legacy settings are not lost.
    EXPECT_EQ(ReadFileBytes(roaming.legacy / L"settings.json"), "newer legacy settings");
}

std::wstring Verbatim(const std::filesystem::path& path)
{
    // With this prefix Windows passes the path on without normalising it: trailing dots and spaces
    // survive and device names are ordinary names. It needs an absolute path with backslashes,
    // since neither relative parts nor forward slashes are resolved.
    return L"\\\\?\\" + path.wstring();
}

// Names that ordinary paths cannot express ("notes." is opened as "notes",
// "aux.txt" as a device), made as a tool that bypasses the name rules would.
void WriteVerbatim(const std::filesystem::path& path, const std::string& bytes)
{
    // Creates the last folder of the path alone. Its result is ignored because the folder usually
    // exists already; if it is really missing, opening the file fails and is reported.
    CreateDirectoryW(Verbatim(path.parent_path()).c_str(), nullptr);
    UniqueFileHandle file(CreateFileW(Verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    // Leaves this helper only: the calling test goes on, marked as failed.
    ASSERT_TRUE(file) << Utf8(path.wstring());
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

TEST_F(LegacyData, WhatCanNeverBeCopiedStaysInTheLegacyFolderAndIsNamedInTheSetupLog)
{
    // Removal through ordinary paths could not reach these names. Declared first, so it also runs
    // when an assertion ends the test early.
    const ScopeExit removeOddNames([&] { RemoveFolderTree(Verbatim(roaming.legacy)); });
    const std::wstring folder = temp / L"Vidlark";
    WriteFileBytes(roaming.application / L"settings.json", "application settings");
    // A file here blocks the legacy folder of the same name, so a.bin has nowhere to go. The
    // warning expected below names the folder, not the file in it.
    WriteFileBytes(roaming.application / L"cache", "a file where the legacy data has a folder");
    WriteFileBytes(roaming.legacy / L"history.db", "history");
    WriteFileBytes(roaming.legacy / L"cache" / L"a.bin", "cached");
    WriteVerbatim(roaming.legacy / L"aux.txt", "device name");
    WriteVerbatim(roaming.legacy / L"notes.", "trailing dot");
    WriteVerbatim(roaming.legacy / L"draft ", "trailing space");

    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(folder));
    // WaitForExit gives an empty optional on a timeout, which is unequal to 0 and so fails here as
    // well.
    ASSERT_EQ(WaitForExit(setup, 120000), 0u) << ErrorLogMessage();
    EXPECT_EQ(ReadFileBytes(roaming.application / L"history.db"), "history");
    std::vector<std::wstring> files = FilesBelow(roaming.application);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"cache", L"history.db", L"settings.json"}));

    const std::vector<std::string> lines = SetupLogLines(setup.id);
    // The odd names and the blocked folder are each expected in exactly one warning. The " (" that
    // ends the prefix closes the name, so a longer name starting the same way does not match.
    for (const std::wstring name : {L"aux.txt", L"notes.", L"draft ", L"cache"}) {
        const std::string left =
            "WARNING: Legacy data not carried over, left in place: " + Utf8((roaming.legacy / name).wstring()) + " (";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(left, 0) == 0; }),
                  1)
            << left;
        // Asked through the verbatim path, because the plain form of "notes." would look for
        // "notes".
        EXPECT_NE(GetFileAttributesW(Verbatim(roaming.legacy / name).c_str()), INVALID_FILE_ATTRIBUTES) << left;
    }
}

TEST_F(LegacyData, FilesOfTheUserNamedLikeCopiesInProgressAreNeverTouched)
{
    const std::wstring folder = temp / L"Vidlark";
    WriteFileBytes(roaming.legacy / L"a.txt", "legacy a");
    WriteFileBytes(roaming.legacy / L"b.txt", "legacy b");
    // A file called sub, while the user's sub.vidlark-partial is a folder: a copy using that name
    // for its work would run into a folder instead of a file.
    WriteFileBytes(roaming.legacy / L"sub", "legacy sub");
    WriteFileBytes(roaming.application / L"b.txt", "application b");
    // Beside a file that is carried over, one the application has, and a
    // folder where a copy in progress would once have gone.
    WriteFileBytes(roaming.application / L"a.txt.vidlark-partial", "the user's a");
    WriteFileBytes(roaming.application / L"b.txt.vidlark-partial", "the user's b");
    WriteFileBytes(roaming.application / L"sub.vidlark-partial" / L"inner.txt", "the user's inner");

    ASSERT_TRUE(Install(folder));
    std::vector<std::wstring> files = FilesBelow(roaming.application);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"a.txt", L"a.txt.vidlark-partial", L"b.txt",
                                                L"b.txt.vidlark-partial", L"sub", L"sub.vidlark-partial/inner.txt"}));
    EXPECT_EQ(ReadFileBytes(roaming.application / L"a.txt"), "legacy a");
    EXPECT_EQ(ReadFileBytes(roaming.application / L"sub"), "legacy sub");
    EXPECT_EQ(ReadFileBytes(roaming.application / L"a.txt.vidlark-partial"), "the user's a");
    EXPECT_EQ(ReadFileBytes(roaming.application / L"b.txt.vidlark-partial"), "the user's b");
    EXPECT_EQ(ReadFileBytes(roaming.application / L"sub.vidlark-partial" / L"inner.txt"), "the user's inner");
}

// The names of a folder, as the system lists them.
std::vector<std::wstring> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW((folder / L"*").c_str(), &entry));
    // FindFirstFileW has already filled in the first entry, so the body runs before the next one
    // is fetched. Files and folders are both listed, one level deep, and a folder that cannot be
    // searched gives an empty list.
    for (bool more = search.Valid(); more; more = FindNextFileW(search.Get(), &entry) != FALSE) {
        if (std::wstring_view(entry.cFileName) != L"." && std::wstring_view(entry.cFileName) != L"..") {
            names.push_back(entry.cFileName);
        }
    }
    return names;
}

TEST_F(LegacyData, OfTwoNamesThatDifferOnlyInCaseTheSecondStaysAndIsNamedInTheSetupLog)
{
    // Made on the host by the link fixture, and moved into place whole: a
    // copy made from here would hold one of the two names only.
    const std::filesystem::path twins = L"C:\\vidlark-install-links\\case-twins\\legacy";
    ASSERT_EQ(NamesIn(twins).size(), 2u) << "run through ctest, which makes the fixture";
    const std::wstring folder = temp / L"Vidlark";
    WriteFileBytes(roaming.application / L"settings.json", "application settings");
    // Renames the folder as a whole, which requires that the destination does not exist yet and
    // lies on the same volume.
    ASSERT_TRUE(MoveFileW(twins.c_str(), roaming.legacy.c_str()));
    // Set up only after the move has succeeded, and returns the twins to the fixture for a later
    // run. That works because both files are expected to stay in the legacy folder.
    const ScopeExit putBack([&] { MoveFileW(roaming.legacy.c_str(), twins.c_str()); });
    // Which twin comes first is up to the file system, so the expectations follow the listed order
    // and do not assume the capital one.
    const std::vector<std::wstring> listed = NamesIn(roaming.legacy);
    ASSERT_EQ(listed.size(), 2u);
    // The keys compare by exact case, so the twins are two entries, and their differing contents
    // show which one was copied.
    const std::map<std::wstring, std::string> bytes = {{L"Notes.txt", "capital\n"}, {L"notes.txt", "small\n"}};

    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(folder));
    ASSERT_EQ(WaitForExit(setup, 120000), 0u) << ErrorLogMessage();
    std::vector<std::wstring> files = FilesBelow(roaming.application);
    std::sort(files.begin(), files.end());
    // settings.json and one of the twins.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(ReadFileBytes(roaming.application / listed[0]), bytes.at(listed[0])) << "the first name is carried over";
    EXPECT_EQ(NamesIn(roaming.legacy).size(), 2u) << "both stay in the legacy folder";

    const std::vector<std::string> lines = SetupLogLines(setup.id);
    for (size_t index = 0; index < listed.size(); ++index) {
        const std::string left = "WARNING: Legacy data not carried over, left in place: " +
                                 Utf8((roaming.legacy / listed[index]).wstring()) + " (";
        // Expects no warning for the first listed name and one for the second; the comparison is
        // case-sensitive, so neither line can count for the other.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(left, 0) == 0; }),
                  index == 0 ? 0 : 1)
            << left;
    }
}

// A large file copied when the run is killed: the next run must carry it over
// whole, not keep a truncated copy as the application's own.
TEST_F(LegacyData, ACopyCutShortByAKilledRunIsCompletedByTheNextRun)
{
    const std::wstring folder = temp / L"Vidlark";
    WriteFileBytes(roaming.application / L"settings.json", "application settings");
    // 192u << 20 is 201,326,592 bytes, enough for the copy to be caught while it runs. Each block
    // of 4096 bytes starts with a letter, 49,152 in all, running from 'a' to 'z' and round again:
    // block 25 has 'z', block 26 'a'. A part left as zeros in the copy thus differs from the
    // original.
    std::string large(192u << 20, '\0');
    for (size_t i = 0; i < large.size(); i += 4096) {
        large[i] = static_cast<char>('a' + (i / 4096) % 26);
    }
    WriteFileBytes(roaming.legacy / L"library.db", large);
    // Whatever the copy, and any folder it is made in, is called while it runs.
    const auto copied = [&] {
        std::vector<std::wstring> names = NamesIn(roaming.application);
        // Present before the run, so it says nothing about a copy having started.
        std::erase(names, L"settings.json");
        return names;
    };

    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(folder));
    bool killedWhileCopying = false;
    // The wait of one millisecond is both the pause between looks and the check that the run is
    // still going.
    while (!WaitForExit(setup, 1).has_value()) {
        if (!copied().empty()) {
            killedWhileCopying = TerminateProcess(setup.process.Get(), 255) != FALSE;
            break;
        }
    }
    // The process must be gone before its job folder is removed, as files it still holds open
    // could not be deleted.
    WaitForExit(setup, 10000);
    RemoveFolderTree(JobFolder(setup.id).wstring());
    ASSERT_TRUE(killedWhileCopying) << "the run ended before the copy could be cut short";
    const std::filesystem::path target = roaming.application / L"library.db";
    // After the kill the file may be missing, but under its final name it must have its full size.
    if (std::filesystem::exists(target)) {
        EXPECT_EQ(std::filesystem::file_size(target), large.size()) << "a cut copy carries the final name";
    }

    ASSERT_TRUE(Install(folder));
    // Requires library.db to be the one new name, so whatever the killed run left under a working
    // name must be gone too.
    EXPECT_EQ(copied(), std::vector<std::wstring>{L"library.db"});
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 192 MB.
    EXPECT_TRUE(ReadFileBytes(target) == large) << "the copy is not whole";
}

}  // namespace
}  // namespace vidlark::test

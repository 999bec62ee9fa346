/*
 * Exercises moving the user's data from the legacy folder to the application's folder, using real
 * files. If the application has no folder yet, the legacy one is moved whole; otherwise missing
 * files are copied in, nothing is overwritten and the legacy folder stays. Most tests take a
 * snapshot of a folder as a map from relative path to content and compare it with the expected
 * one. Further tests cover names that cannot be copied, work folders of runs that were killed or
 * are still going, and links, for which a prepared fixture on disk is needed.
 */
#include "migration/legacy_migration.h"

#include "base/errors.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "support/failure_matchers.h"
#include "support/roaming_data_guard.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vidlark {
namespace {

namespace fs = std::filesystem;

// Starts without either data folder and restores the user's own afterwards.
class LegacyDataMigration : public ::testing::Test {
protected:
    // Declared first because the two references below bind to its members, and members are
    // initialised in order of declaration.
    test::RoamingDataGuard roaming;
    const fs::path& legacy = roaming.legacy;
    const fs::path& application = roaming.application;
};

// Every file (with its bytes) and folder below `folder`, relative.
std::map<std::wstring, std::string> TreeOf(const fs::path& folder)
{
    std::map<std::wstring, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The generic form has forward slashes, so expected keys are written as "cache/a.bin".
        const std::wstring relative = entry.path().lexically_relative(folder).generic_wstring();
        // The marker makes empty folders visible in a comparison, which a list of files alone
        // would miss.
        tree[relative] = entry.is_directory() ? "<folder>" : test::ReadFileBytes(entry.path());
    }
    return tree;
}

TEST_F(LegacyDataMigration, WithoutLegacyDataNothingIsCreated)
{
    MigrateLegacyData();
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_FALSE(fs::exists(application));
}

TEST_F(LegacyDataMigration, MovesTheWholeFolderWhenTheApplicationHasNone)
{
    test::WriteFileBytes(legacy / L"settings.json", "{}");
    test::WriteFileBytes(legacy / L"Загрузки" / L"список.txt", "1");
    fs::create_directories(legacy / L"empty");
    // Taken before the migration, since the legacy folder is gone afterwards.
    const auto before = TreeOf(legacy);

    MigrateLegacyData();
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(TreeOf(application), before);
}

TEST_F(LegacyDataMigration, MergesWithoutOverwritingAndLeavesTheLegacyFolderAsItWas)
{
    test::WriteFileBytes(legacy / L"settings.json", "legacy settings");
    test::WriteFileBytes(legacy / L"history.db", "legacy history");
    test::WriteFileBytes(legacy / L"cache" / L"a.bin", "a");
    test::WriteFileBytes(legacy / L"Загрузки" / L"файл ё.txt", "кириллица");
    fs::create_directories(legacy / L"empty");
    fs::create_directories(legacy / L"cache" / L"emptier");
    // A single file is enough for the application's folder to exist, and that switches the
    // migration from moving to merging. It also clashes with the legacy file of the same name.
    test::WriteFileBytes(application / L"settings.json", "application settings");
    const auto legacyBefore = TreeOf(legacy);

    MigrateLegacyData();
    EXPECT_EQ(TreeOf(legacy), legacyBefore);
    // The folders "empty" and "cache/emptier" are missing here: in a merge a folder appears only
    // when a file is copied into it, unlike in a move.
    const std::map<std::wstring, std::string> merged = {
        {L"settings.json", "application settings"},
        {L"history.db", "legacy history"},
        {L"cache", "<folder>"},
        {L"cache/a.bin", "a"},
        {L"Загрузки", "<folder>"},
        {L"Загрузки/файл ё.txt", "кириллица"},
    };
    EXPECT_EQ(TreeOf(application), merged);

    // A later run brings back what went missing and keeps what changed.
    fs::remove(application / L"history.db");
    test::WriteFileBytes(application / L"cache" / L"a.bin", "changed by the application");
    // The legacy folder is still there after a merge, so each run compares again file by file: the
    // deleted history.db is copied once more, while the changed a.bin counts as present and is
    // kept.
    MigrateLegacyData();
    EXPECT_EQ(test::ReadFileBytes(application / L"history.db"), "legacy history");
    EXPECT_EQ(test::ReadFileBytes(application / L"cache" / L"a.bin"), "changed by the application");
}

// Names that ordinary paths cannot express ("notes." is opened as "notes",
// "aux.txt" as a device) are made through the verbatim prefix, as a tool
// that bypasses the name rules would.
std::wstring Verbatim(const fs::path& path)
{
    // The prefix turns off the clean-up of names that Windows does to ordinary paths, so the path
    // must already be absolute and use backslashes.
    return L"\\\\?\\" + path.wstring();
}

void WriteVerbatim(const fs::path& path, const std::string& bytes)
{
    // Makes just the last folder of the path, which is all "old." needs. The result is not looked
    // at because the folder may exist already; if it could not be made, opening the file fails
    // below.
    CreateDirectoryW(Verbatim(path.parent_path()).c_str(), nullptr);
    const HANDLE file = CreateFileW(Verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal assertion leaves only this helper, and may be used here because the helper returns
    // nothing. The calling test goes on and fails in its own checks.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

bool ExistsVerbatim(const fs::path& path)
{
    // Asks for attributes and opens nothing, so it answers for files and folders alike.
    return GetFileAttributesW(Verbatim(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(LegacyDataMigration, WhatCanNeverBeCopiedIsLeftInTheLegacyFolderAndNamed)
{
    // Ordinary paths cannot remove these names either.
    const ScopeExit removeOddNames([&] { RemoveFolderTree(Verbatim(legacy)); });
    test::WriteFileBytes(legacy / L"settings.json", "legacy settings");
    test::WriteFileBytes(legacy / L"cache" / L"a.bin", "a");
    // Together with "cache" below, this gives a clash of kinds in both directions: a file against
    // a folder and a folder against a file. Neither side may be replaced.
    test::WriteFileBytes(legacy / L"history" , "a file where the application has a folder");
    WriteVerbatim(legacy / L"aux.txt", "device name");
    WriteVerbatim(legacy / L"notes.", "trailing dot");
    WriteVerbatim(legacy / L"draft ", "trailing space");
    WriteVerbatim(legacy / L"old." / L"inner.txt", "below a folder whose name ends in a dot");
    test::WriteFileBytes(legacy / L"Загрузки" / L"список.txt", "copied");
    test::WriteFileBytes(application / L"cache", "a file where the legacy data has a folder");
    fs::create_directories(application / L"history");

    // Called directly and not through MigrateLegacyData, because this function returns the entries
    // that were left.
    std::vector<LeftLegacyEntry> left = MigrateDataFolder(legacy.wstring(), application.wstring());
    std::vector<std::wstring> leftPaths;
    for (const LeftLegacyEntry& entry : left) {
        leftPaths.push_back(entry.relativePath);
        EXPECT_FALSE(entry.reason.empty()) << WideToUtf8(entry.relativePath);
    }
    // Sorted so that the check does not depend on the order in which the folder was read.
    std::sort(leftPaths.begin(), leftPaths.end());
    // A folder that cannot be copied is named once, without what lies in it: "old." stands for
    // old./inner.txt and "cache" for cache/a.bin.
    EXPECT_EQ(leftPaths, (std::vector<std::wstring>{L"aux.txt", L"cache", L"draft ", L"history", L"notes.", L"old."}));

    const std::map<std::wstring, std::string> merged = {
        {L"settings.json", "legacy settings"},
        {L"cache", "a file where the legacy data has a folder"},
        {L"history", "<folder>"},
        {L"Загрузки", "<folder>"},
        {L"Загрузки/список.txt", "copied"},
    };
    EXPECT_EQ(TreeOf(application), merged);
    // The files inside those folders are checked one by one, as the list of names says nothing
    // about them. An ordinary path would drop the trailing dot or space and ask for a different
    // file.
    for (const fs::path& kept : {legacy / L"aux.txt", legacy / L"notes.", legacy / L"draft ", legacy / L"old." / L"inner.txt",
                                 legacy / L"cache" / L"a.bin", legacy / L"history"}) {
        EXPECT_TRUE(ExistsVerbatim(kept)) << kept;
    }
}

TEST_F(LegacyDataMigration, OnlyCopiesThatASetupRunLeftAreTakenForLeftovers)
{
    test::WriteFileBytes(legacy / L"history.db", "whole legacy history");
    test::WriteFileBytes(legacy / L"settings.json", "legacy settings");
    test::WriteFileBytes(application / L"settings.json", "application settings");
    // What a run killed while copying leaves: its work folder (named after a
    // process that has ended) with a truncated copy, read-only when its
    // source was.
    const fs::path leftover = application / L".vidlark-migration-4000000000" / L"1.partial";
    // The first nine bytes of the legacy history. If the truncated copy were ever taken for the
    // finished file, history.db would end up with this content.
    test::WriteFileBytes(leftover, "whole leg");
    // Windows refuses to delete a read-only file, so the clean-up has to clear the attribute
    // first.
    SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_READONLY);
    // The user's own, named like copies in progress or like a work folder.
    const std::map<std::wstring, std::string> users = {
        {L"history.db.vidlark-partial", "the user's"},
        {L"settings.json.partial", "the user's"},
        {L".vidlark-migration-4000000004", "<folder>"},
        {L".vidlark-migration-4000000004/notes.txt", "the user's"},
        {L".vidlark-migration-4000000004/1.partial", "the user's"},
    };
    // Folder rows serve only the comparison further down; writing the files inside creates the
    // folder.
    for (const auto& [name, bytes] : users) {
        if (bytes != "<folder>") {
            test::WriteFileBytes(application / name, bytes);
        }
    }

    // The list is empty although settings.json was not copied: a file the application already has
    // is not reported as left.
    EXPECT_TRUE(MigrateDataFolder(legacy.wstring(), application.wstring()).empty());
    // The expected result has no folder ending in 4000000000, so the leftover must be gone. The
    // one ending in 4000000004 stays whole, its 1.partial included, because it also holds a file
    // that no run would have put there.
    std::map<std::wstring, std::string> merged = users;
    merged.insert({{L"settings.json", "application settings"}, {L"history.db", "whole legacy history"}});
    EXPECT_EQ(TreeOf(application), merged);
}

TEST_F(LegacyDataMigration, AWorkFolderOfARunStillGoingIsLeftAsItIs)
{
    test::WriteFileBytes(legacy / L"history.db", "whole legacy history");
    test::WriteFileBytes(application / L"settings.json", "application settings");
    // Another process that runs (this program, started and held suspended),
    // as a setup run copying at this moment would.
    wchar_t image[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, image, MAX_PATH), 0u);
    // CreateProcessW may write into the command line, so it needs a buffer of its own and not a
    // literal. The argument would make the program list its tests and exit if it were ever
    // resumed, so it could not start this test again.
    std::wstring commandLine = L"\"" + std::wstring(image) + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // Started suspended, the process cannot end by itself, and its ID stays that of a live process
    // for the whole test.
    ASSERT_TRUE(CreateProcessW(image, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &started));
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    // Declared after the handle and so run before it is closed. It also ends the suspended process
    // when a later step fails.
    const ScopeExit endIt([&] { TerminateProcess(process.Get(), 0); });
    // The process ID in the folder's name is what tells the migration whether the owner still
    // runs.
    const std::wstring workFolder = L".vidlark-migration-" + std::to_wstring(started.dwProcessId);
    test::WriteFileBytes(application / workFolder / L"1.partial", "whole leg");

    EXPECT_TRUE(MigrateDataFolder(legacy.wstring(), application.wstring()).empty());
    // The other run's folder and its partial copy are untouched, and yet history.db has arrived: a
    // run in progress does not block this one.
    const std::map<std::wstring, std::string> merged = {
        {L"settings.json", "application settings"},
        {L"history.db", "whole legacy history"},
        {workFolder, "<folder>"},
        {workFolder + L"/1.partial", "whole leg"},
    };
    EXPECT_EQ(TreeOf(application), merged);
}

// Made on the host as link_fixture.cmake lays it out; CTest makes it before
// these tests.
const std::wstring LinkFixture = L"C:\\vidlark-migration-links";

::testing::AssertionResult LinkFixtureIsReady()
{
    // Reads the attributes of the link itself and not of its target, so the reparse flag is there
    // only if "linked" really is a link. A plain folder of that name would make the tests below
    // meaningless.
    const DWORD attributes = GetFileAttributesW((LinkFixture + L"\\legacy\\linked").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return ::testing::AssertionFailure() << "C:\\vidlark-migration-links\\legacy\\linked is missing or not a "
                                                "link; run the migration tests through ctest";
    }
    return ::testing::AssertionSuccess();
}

// The real folder link, read as if the system had reported `Tag` for it.
template <DWORD Tag>
MigrationEntryKind WithTag(DWORD attributes, DWORD reportedTag)
{
    // Checked for each entry, links or not. Where the system reports tags itself, this fails to
    // say that the pretence should go.
    EXPECT_EQ(reportedTag, 0u) << "this Wine reports a tag now; the pretended one is no longer needed";
    // Only entries with the reparse attribute get the pretended tag; ordinary files and folders
    // keep the reported one and are classified as usual.
    return ClassifyMigrationEntry(attributes, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Tag : reportedTag);
}

TEST(LegacyDataMerge, NeverWalksIntoAFolderLink)
{
    ASSERT_TRUE(LinkFixtureIsReady());
    const std::wstring legacyFolder = LinkFixture + L"\\legacy";
    // As the system reports the link, and as a junction would be reported.
    for (const MigrationEntryClassifier classify : {&ClassifyMigrationEntry, &WithTag<IO_REPARSE_TAG_MOUNT_POINT>}) {
        // A new target for each classifier, so that files copied in the first round cannot satisfy
        // the second.
        test::TempFolder application;
        MigrateDataFolder(legacyFolder, application.Path().wstring(), classify);
        // There is no "linked" entry, not even an empty folder: the link is passed over while its
        // neighbours are copied.
        const std::map<std::wstring, std::string> merged = {
            {L"own.txt", "own\n"},
            {L"nested", "<folder>"},
            {L"nested/deep.txt", "deep\n"},
        };
        EXPECT_EQ(TreeOf(application.Path()), merged);
    }
    EXPECT_TRUE(fs::exists(legacyFolder + L"\\linked\\secret.txt")) << "the link and its target stay";
}

TEST(LegacyDataMerge, RefusesASymbolicLink)
{
    ASSERT_TRUE(LinkFixtureIsReady());
    test::TempFolder application;
    const auto migrate = [&] {
        // Differs from the test above only in the tag, which turns the same link from one that is
        // skipped into one that stops the migration.
        MigrateDataFolder(LinkFixture + L"\\legacy", application.Path().wstring(), &WithTag<IO_REPARSE_TAG_SYMLINK>);
    };
    EXPECT_THAT(migrate, test::ThrowsFailure(L"Cannot migrate linked application data."));
    // Neither the link nor the file behind it may have reached the target before the refusal,
    // whether under the link's name or directly in the folder.
    EXPECT_FALSE(fs::exists(application.Path() / L"linked"));
    EXPECT_FALSE(fs::exists(application.Path() / L"secret.txt"));
}

TEST(LegacyDataMerge, RefusesAnApplicationDataFolderReachedThroughALink)
{
    ASSERT_TRUE(LinkFixtureIsReady());
    // Here the legacy side is ordinary and the link is the destination. Copying into it would
    // write wherever the link leads, so the migration must refuse before the first file.
    test::TempFolder legacyFolder;
    test::WriteFileBytes(legacyFolder.Path() / L"settings.json", "legacy settings");
    EXPECT_THAT([&] { MigrateDataFolder(legacyFolder.Path().wstring(), LinkFixture + L"\\legacy\\linked"); },
                test::ThrowsFailure(L"Installation paths cannot contain links or junctions."));
    EXPECT_FALSE(fs::exists(LinkFixture + L"\\outside\\settings.json"));
}

}  // namespace
}  // namespace vidlark

/*
 * Runs RemoveFolderTree on real folders and checks both its result and what is left on disk. Two
 * tests build their tree in a temporary folder; the link test uses a fixture prepared beforehand,
 * which it consumes, so that must be set up again before the next run.
 */
#include "base/folder_removal.h"

#include "payload/link_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

namespace vidlark {
namespace {

TEST(RemoveFolderTree, RemovesNestedFoldersAndReadOnlyFiles)
{
    test::TempFolder temp;
    const std::filesystem::path tree = temp.Path() / L"tree";
    test::WriteFileBytes(tree / L"a.txt", "a");
    test::WriteFileBytes(tree / L"папка" / L"b" / L"c.bin", "c");
    std::filesystem::create_directories(tree / L"empty");
    ASSERT_TRUE(SetFileAttributesW((tree / L"a.txt").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_TRUE(RemoveFolderTree(tree.wstring()));
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_TRUE(RemoveFolderTree(tree.wstring())) << "a folder that is already gone";
}

TEST(RemoveFolderTree, GoesOnPastWhatCannotBeRemoved)
{
    test::TempFolder temp;
    const std::filesystem::path tree = temp.Path() / L"tree";
    test::WriteFileBytes(tree / L"held.txt", "held");
    test::WriteFileBytes(tree / L"z" / L"free.txt", "free");
    // Sharing for reading but not for deletion keeps the file from being removed while this handle
    // is open. The handle is closed only after the checks.
    const HANDLE held = CreateFileW((tree / L"held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    EXPECT_FALSE(RemoveFolderTree(tree.wstring()));
    EXPECT_TRUE(std::filesystem::exists(tree / L"held.txt"));
    EXPECT_FALSE(std::filesystem::exists(tree / L"z"));
    CloseHandle(held);
}

TEST(RemoveFolderTree, NeverEntersAFolderLink)
{
    ASSERT_TRUE(test::LinkFixtureIsReady());
    const std::wstring removal = test::LinkFixture + L"\\removal";
    ASSERT_TRUE(std::filesystem::exists(removal + L"\\tree\\own.txt")) << "run the fixture's set-up again";

    // The result is not checked; what counts is that the files beside the tree survive while the
    // tree's own file and nested folder go.
    RemoveFolderTree(removal + L"\\tree");
    EXPECT_TRUE(std::filesystem::exists(removal + L"\\kept\\precious.txt"));
    EXPECT_FALSE(std::filesystem::exists(removal + L"\\tree\\own.txt"));
    EXPECT_FALSE(std::filesystem::exists(removal + L"\\tree\\nested"));
}

}  // namespace
}  // namespace vidlark

/*
 * Checks the reported path of the running program and the temporary folders made for a setup run.
 * The folder name is built from the process ID, so the tests can work out the name to expect, and
 * calls within one process compete for it. Each test therefore removes what it made.
 */
#include "base/setup_path.h"

#include "base/errors.h"
#include "support/failure_matchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vidlark {
namespace {

TEST(GetSetupPath, IsTheRunningExecutable)
{
    const std::filesystem::path path = GetSetupPath();
    EXPECT_TRUE(path.is_absolute());
    // Holds only while the test program is called base_tests.exe; renaming it means changing this
    // line.
    EXPECT_EQ(path.filename(), L"base_tests.exe");
}

TEST(CreateTempSetupFolder, IsNamedAfterTheProcessAndNeverTakesAFolderThatIsThere)
{
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring expected = std::wstring(temp) + L"VidlarkSetup-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring first = CreateTempSetupFolder();
    // The first folder still exists, so this call finds the plain name taken and goes on to the
    // suffix -1.
    const std::wstring second = CreateTempSetupFolder();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected + L"-1");
    for (const std::wstring& folder : {first, second}) {
        // Nothing in it but the mark of a folder that a run made.
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().wstring());
        }
        EXPECT_EQ(names, std::vector<std::wstring>{SetupFolderMarkName});
        std::filesystem::remove_all(folder);
    }
}

TEST(CreateTempSetupFolder, PassesOverAFileOfItsNameAndLeavesIt)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(GetCurrentProcessId()));
    // Frees the name whether a file or a filled folder holds it; a folder left there would keep
    // the file below from being written.
    std::filesystem::remove_all(file);
    test::WriteFileBytes(file, "someone else's");
    const std::wstring folder = CreateTempSetupFolder();
    EXPECT_EQ(folder, file.wstring() + L"-1");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(test::ReadFileBytes(file), "someone else's");
    std::filesystem::remove(file);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vidlark

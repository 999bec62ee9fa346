/*
 * Checks that the local application data folder is an absolute path to an existing folder, and
 * that the roaming one has another path.
 */
#include "base/shell_folder.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <filesystem>

namespace vidlark {
namespace {

TEST(GetShellFolderPath, GivesTheUsersFolders)
{
    const std::filesystem::path local = GetShellFolderPath(CSIDL_LOCAL_APPDATA);
    EXPECT_TRUE(local.is_absolute());
    EXPECT_TRUE(std::filesystem::is_directory(local));
    EXPECT_NE(GetShellFolderPath(CSIDL_APPDATA), local.wstring());
}

}  // namespace
}  // namespace vidlark

/*
 * Writes the error log twice and compares the file's bytes with the second message alone.
 */
#include "base/error_log.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vidlark {
namespace {

TEST(WriteErrorLog, ReplacesTheLogWithByteOrderMarkAndMessage)
{
    const std::filesystem::path log = std::filesystem::temp_directory_path() / L"Vidlark-bootstrapper-error.log";
    WriteErrorLog(L"first, much longer message");
    WriteErrorLog(L"Ошибка");
    // FF FE marks UTF-16 little-endian; six letters of two bytes follow, so 2 + 12 = 14 bytes and
    // no rest of the longer first message.
    EXPECT_EQ(test::ReadFileBytes(log), std::string("\xFF\xFE\x1E\x04\x48\x04\x38\x04\x31\x04\x3A\x04\x30\x04", 14));
    std::filesystem::remove(log);
}

}  // namespace
}  // namespace vidlark

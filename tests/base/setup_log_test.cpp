#include "base/setup_log.h"

#include "support/process_driver.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace vidlark {
namespace {

TEST(SetupLogLine, IsOneUtf8LineWithTimeAndProcess)
{
    const SYSTEMTIME time{2026, 12, 3, 16, 1, 5, 7, 9};
    const struct {
        std::wstring text;
        std::string expected;
    } cases[] = {
        {L"Exit code 0", "2026-12-16 01:05:07.009Z [4242] Exit code 0\r\n"},
        {L"Готово", "2026-12-16 01:05:07.009Z [4242] \xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE\r\n"},
        // A failure text with line breaks of its own still makes one record.
        {L"Failed: first\r\nsecond\nthird", "2026-12-16 01:05:07.009Z [4242] Failed: first  second third\r\n"},
        {L"", "2026-12-16 01:05:07.009Z [4242] \r\n"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(FormatSetupLogLine(time, 4242, test.text), test.expected);
    }
}

constexpr const wchar_t* WriterPathVariable = L"VIDLARK_TEST_SETUP_LOG";
constexpr int LinesEach = 2000;

std::string LineOf(DWORD writer, int index)
{
    return "writer " + std::to_string(writer) + " line " + std::to_string(index) + std::string(60, '.') + "\r\n";
}

// Runs only in the processes that the next test starts.
TEST(SetupLogFile, DISABLED_WriterProcess)
{
    wchar_t path[MAX_PATH] = {};
    if (GetEnvironmentVariableW(WriterPathVariable, path, MAX_PATH) == 0) {
        GTEST_SKIP() << "started by WritersInSeveralProcessesNeitherLoseNorTearLines only";
    }
    for (int index = 0; index < LinesEach; ++index) {
        AppendWholeLine(path, LineOf(GetCurrentProcessId(), index));
    }
}

// The uninstaller and its temporary copy write at the same time. Under Wine
// threads of one process never race here, processes do: the writers are
// copies of this test program.
TEST(SetupLogFile, WritersInSeveralProcessesNeitherLoseNorTearLines)
{
    const test::TempFolder temp;
    const std::wstring path = temp / L"setup.log";
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    SetEnvironmentVariableW(WriterPathVariable, path.c_str());
    std::vector<test::ChildProcess> writers;
    for (int writer = 0; writer < 4; ++writer) {
        writers.push_back(test::StartProgram(
            self, L"--gtest_also_run_disabled_tests --gtest_filter=SetupLogFile.DISABLED_WriterProcess"));
    }
    SetEnvironmentVariableW(WriterPathVariable, nullptr);

    std::vector<std::string> expected;
    for (const test::ChildProcess& writer : writers) {
        EXPECT_EQ(test::WaitForExit(writer, 120000), 0u);
        for (int index = 0; index < LinesEach; ++index) {
            expected.push_back(LineOf(writer.id, index));
        }
    }
    std::vector<std::string> written;
    std::istringstream content(test::ReadFileBytes(path));
    for (std::string line; std::getline(content, line);) {
        written.push_back(line + "\n");
    }
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "lines lost or torn";
}

}  // namespace
}  // namespace vidlark

/*
 * Checks the two halves of writing the setup log: forming one record from a time, a process id and
 * a text, and appending it whole while others write to the same file.
 */
#include "bootstrap/setup_log.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vidlark {
namespace {

TEST(SetupLogLine, IsOneUtf8LineWithTimeAndProcess)
{
    // SYSTEMTIME has the weekday third, so this is Wednesday (3), 16 December 2026, 01:05:07.009.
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
        // Each CR and each LF turns into one space, so the CR LF after "first" leaves two and the
        // lone LF after "second" leaves one.
        EXPECT_EQ(FormatSetupLogLine(time, 4242, test.text), test.expected);
    }
}

// The uninstaller and its temporary copy write at the same time; separate
// handles in one process race for the end of the file the same way.
TEST(SetupLogFile, WritersAtTheSameTimeNeitherLoseNorTearLines)
{
    const test::TempFolder temp;
    const std::wstring path = temp / L"setup.log";
    constexpr int Writers = 4;
    constexpr int LinesEach = 300;
    const auto lineOf = [](int writer, int index) {
        return "writer " + std::to_string(writer) + " line " + std::to_string(index) + std::string(60, '.') + "\r\n";
    };

    std::vector<std::thread> writers;
    for (int writer = 0; writer < Writers; ++writer) {
        // The writer's number is copied because the loop goes on changing it; the rest can be
        // shared by reference, as the threads are joined before it goes away.
        writers.emplace_back([&, writer] {
            for (int index = 0; index < LinesEach; ++index) {
                AppendWholeLine(path, lineOf(writer, index));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }

    std::vector<std::string> expected;
    for (int writer = 0; writer < Writers; ++writer) {
        for (int index = 0; index < LinesEach; ++index) {
            expected.push_back(lineOf(writer, index));
        }
    }
    std::vector<std::string> written;
    std::istringstream content(test::ReadFileBytes(path));
    for (std::string line; std::getline(content, line);) {
        // getline drops the LF but keeps the CR, so the LF is put back to match what was written.
        written.push_back(line + "\n");
    }
    // The threads' lines mix in no fixed order, so both lists are sorted. Any of the 1200 lines
    // that is lost, doubled or torn still makes them differ.
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace vidlark

#include "base/setup_log.h"

#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include "support/process_driver.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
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

// A writer ended while it held the log's lock leaves it abandoned. The next
// writer receives it and must give it back: kept, every other process would
// wait out its time-out on each line it writes.
TEST(SetupLogFile, AWriterThatReceivesAnAbandonedLockGivesItBack)
{
    const test::TempFolder temp;
    const std::wstring path = temp / L"setup.log";
    constexpr const wchar_t* lockName = L"Local\\VidlarkSetupLogWriter";
    // Keeps the lock in existence between its holders.
    const UniqueKernelHandle lock(CreateMutexW(nullptr, FALSE, lockName));
    ASSERT_TRUE(lock);
    std::thread([] {
        const UniqueKernelHandle held(CreateMutexW(nullptr, FALSE, lockName));
        const DWORD taken = WaitForSingleObject(held.Get(), 10000);
        ASSERT_TRUE(taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED);
        // The thread ends without releasing it.
    }).join();

    ASSERT_TRUE(AppendWholeLine(path, "after the abandoned writer\r\n"));
    EXPECT_EQ(test::ReadFileBytes(path), "after the abandoned writer\r\n");

    DWORD takenByAnother = WAIT_FAILED;
    std::thread([&] {
        takenByAnother = WaitForSingleObject(lock.Get(), 10000);
        if (takenByAnother == WAIT_OBJECT_0 || takenByAnother == WAIT_ABANDONED) {
            ReleaseMutex(lock.Get());
        }
    }).join();
    EXPECT_EQ(takenByAnother, static_cast<DWORD>(WAIT_OBJECT_0)) << "the lock stayed with the writer that received it";
}

// Another process that keeps the lock (hung, or hostile) costs the run one
// wait, not one per line: an install writes a hundred lines.
TEST(SetupLogFile, ALockKeptByAnotherWriterIsWaitedForOnce)
{
    const test::TempFolder temp;
    const std::wstring path = temp / L"setup.log";
    constexpr const wchar_t* lockName = L"Local\\VidlarkSetupLogWriter";
    const UniqueKernelHandle taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread holder([&] {
        const UniqueKernelHandle held(CreateMutexW(nullptr, FALSE, lockName));
        WaitForSingleObject(held.Get(), 10000);
        SetEvent(taken.Get());
        WaitForSingleObject(finished.Get(), 60000);
        ReleaseMutex(held.Get());
    });
    ASSERT_EQ(WaitForSingleObject(taken.Get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));

    const ULONGLONG started = GetTickCount64();
    std::string expected;
    for (int line = 0; line < 5; ++line) {
        const std::string text = "line " + std::to_string(line) + "\r\n";
        EXPECT_TRUE(AppendWholeLine(path, text));
        expected += text;
    }
    const ULONGLONG elapsed = GetTickCount64() - started;
    SetEvent(finished.Get());
    holder.join();

    EXPECT_EQ(test::ReadFileBytes(path), expected) << "a line was lost";
    EXPECT_GE(elapsed, 1500u) << "the lock was not waited for at all";
    EXPECT_LT(elapsed, 3500u) << "each line waited for the lock";
    // Free again, the lock is taken as before.
    EXPECT_TRUE(AppendWholeLine(path, "after\r\n"));
}

TEST(SetupLogFile, AboutOneMegabyteIsMovedAsideToOnePreviousFile)
{
    const test::TempFolder temp;
    const std::wstring path = temp / L"Vidlark-setup.log";
    const std::wstring previous = temp / L"Vidlark-setup.previous.log";
    EXPECT_EQ(PreviousSetupLogPath(path), previous);
    test::WriteFileBytes(previous, "the log before the previous one\r\n");
    const std::string nearlyFull(1024 * 1024 - 10, 'x');
    test::WriteFileBytes(path, nearlyFull);

    // Under the size, a line is appended, even one that takes it past it.
    ASSERT_TRUE(AppendWholeLine(path, "still appended\r\n"));
    EXPECT_EQ(test::ReadFileBytes(path), nearlyFull + "still appended\r\n");
    // At the size, the log goes aside first, replacing the previous one.
    ASSERT_TRUE(AppendWholeLine(path, "a fresh log\r\n"));
    EXPECT_EQ(test::ReadFileBytes(path), "a fresh log\r\n");
    EXPECT_EQ(test::ReadFileBytes(previous), nearlyFull + "still appended\r\n");
}

// Wine shows a symbolic link to a file as a plain file; the black-box tests
// meet a real one. What Windows code can make here: a second name of another
// file, and a folder in the log's place.
TEST(SetupLogFile, NeverWritesThroughAnotherNameOfAFile)
{
    const test::TempFolder temp;
    const std::wstring elsewhere = temp / L"elsewhere.txt";
    test::WriteFileBytes(elsewhere, "someone's file\r\n");
    const std::wstring hardLink = temp / L"hard-link.log";
    ASSERT_TRUE(CreateHardLinkW(hardLink.c_str(), elsewhere.c_str(), nullptr)) << GetLastError();
    const std::wstring folder = temp / L"folder.log";
    std::filesystem::create_directory(folder);

    for (const std::wstring& path : {hardLink, folder}) {
        EXPECT_FALSE(AppendWholeLine(path, "a line\r\n")) << WideToUtf8(path);
    }
    EXPECT_EQ(test::ReadFileBytes(elsewhere), "someone's file\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace vidlark

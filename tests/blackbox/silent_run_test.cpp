/*
 * Runs the setup programs silently and checks the exit code, the error log and the cleanup of each
 * run's own temporary folder. JobFolder finds that folder by the child's process id, so the id is
 * taken from the child that was started.
 */
#include "setup_fixture.h"

#include "base/quote_argument.h"

#include <vector>

namespace vidlark::test {
namespace {

using SilentRun = SetupProgram;

TEST_F(SilentRun, ExtractTestSucceedsAndLeavesNoTemporaryFolder)
{
    // Command-line words are case-insensitive; the extract test implies --silent.
    for (const wchar_t* arguments : {L"--test-core-extract", L"--silent --TEST-CORE-EXTRACT", L"--Test-Core-Extract"}) {
        ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, arguments);
        ASSERT_NE(setup.id, 0u);
        EXPECT_EQ(WaitForExit(setup, 60000), 0u) << arguments;
        EXPECT_FALSE(std::filesystem::exists(JobFolder(setup.id))) << arguments;
        EXPECT_FALSE(std::filesystem::exists(ErrorLog())) << arguments;
    }
}

TEST_F(SilentRun, FailureGoesToTheErrorLogAndTheLastFailureWins)
{
    // A folder that holds no installation: the uninstall refuses it.
    const TempFolder notInstalled;
    // With --from-temp the process does the uninstall itself, as the temporary copy would, so its
    // own exit code and log show the refusal.
    ChildProcess first = StartProgram(VIDLARK_TEST_SETUP_EXE,
                                      L"--silent --uninstall --from-temp --dir " + QuoteArgument(notInstalled.Path()));
    EXPECT_EQ(WaitForExit(first, 60000), 1u);
    EXPECT_EQ(ErrorLogBytes(), LogBytes(L"Vidlark installation marker not found."));
    EXPECT_FALSE(std::filesystem::exists(JobFolder(first.id)));

    ChildProcess second = StartProgram(VIDLARK_TEST_EMPTY_SETUP_EXE, L"--test-core-extract --language ru");
    EXPECT_EQ(WaitForExit(second, 60000), 1u);
    // The whole log equals the second message, so the first was replaced, not added to. The text
    // is English despite --language ru.
    EXPECT_EQ(ErrorLogBytes(), LogBytes(L"Payload is empty."));
    EXPECT_FALSE(std::filesystem::exists(JobFolder(second.id)));
}

// 4294967291 is 2^32 - 5, the same 32 bits as -5. As it is no multiple of four, no Wine process
// has it.
TEST_F(SilentRun, WaitForAProcessThatDoesNotExistIsSkipped)
{
    // Well below the 30 seconds that a real wait for a live process may last.
    for (const wchar_t* arguments : {L"--test-core-extract --wait-pid 4294967291", L"--test-core-extract --wait-pid -5",
                                     L"--test-core-extract --wait-pid junk"}) {
        const ULONGLONG started = GetTickCount64();
        EXPECT_EQ(RunProgram(VIDLARK_TEST_SETUP_EXE, arguments), 0u) << arguments;
        EXPECT_LT(GetTickCount64() - started, 20000u) << arguments;
    }
}

}  // namespace
}  // namespace vidlark::test

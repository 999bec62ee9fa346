/*
 * Starts the setup program as a child process and works its windows from outside: the message box
 * for a bad command line, and the setup window that keeps a predecessor alive while a second run
 * waits on its process id. Each window is found by process id, and an assertion ends the test if
 * it never appears, before the handle is used.
 */
#include "setup_fixture.h"

namespace vidlark::test {
namespace {

using FailureMessage = SetupProgram;

constexpr DWORD WindowTimeoutMs = 30000;

TEST_F(FailureMessage, MissingOptionValueIsShownEvenWhenSilentAndNotLogged)
{
    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --Dir");
    const HWND box = WaitForMessageBox(setup.id, L"Vidlark Setup", WindowTimeoutMs);
    ASSERT_NE(box, nullptr) << "no message box; is DISPLAY set for the tests?";
    EXPECT_EQ(MessageBoxText(box), L"Missing value after --Dir");
    EXPECT_FALSE(WaitForExit(setup, 500).has_value()) << "exited before the user answered";

    PressOk(box);
    EXPECT_EQ(WaitForExit(setup, 30000), 1u);
    EXPECT_FALSE(std::filesystem::exists(ErrorLog()));
}

TEST_F(FailureMessage, AWaitingSetupGoesOnWhenTheProcessItWaitsForEnds)
{
    // Without --silent the program shows its window and stays until it is closed.
    ChildProcess predecessor = StartProgram(VIDLARK_TEST_SETUP_EXE, L"");
    const HWND window = WaitForWizard(predecessor.id, WindowTimeoutMs);
    ASSERT_NE(window, nullptr) << "no setup window; is DISPLAY set for the tests?";

    ChildProcess waiting =
        StartProgram(VIDLARK_TEST_SETUP_EXE, L"--test-core-extract --wait-pid " + std::to_wstring(predecessor.id));
    EXPECT_FALSE(WaitForExit(waiting, 3000).has_value()) << "did not wait for the predecessor";

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(predecessor, 30000), 0u);
    EXPECT_EQ(WaitForExit(waiting, 60000), 0u);
}

TEST_F(FailureMessage, AWaitingSetupGivesUpAfterThirtySeconds)
{
    ChildProcess predecessor = StartProgram(VIDLARK_TEST_SETUP_EXE, L"");
    const HWND window = WaitForWizard(predecessor.id, WindowTimeoutMs);
    ASSERT_NE(window, nullptr) << "no setup window; is DISPLAY set for the tests?";

    ChildProcess waiting =
        StartProgram(VIDLARK_TEST_SETUP_EXE, L"--test-core-extract --wait-pid " + std::to_wstring(predecessor.id));
    // Twenty seconds must run out without an exit, then up to 40 more are allowed, so an end
    // between about 20 and 60 seconds after the start passes and a slow machine has room around
    // the 30.
    EXPECT_FALSE(WaitForExit(waiting, 20000).has_value()) << "gave up too early";
    EXPECT_EQ(WaitForExit(waiting, 40000), 0u) << "still waiting long after 30 seconds";
    // A zero timeout only polls. The predecessor must still be alive, or the exit above could have
    // come from its end instead of the time limit.
    EXPECT_FALSE(WaitForExit(predecessor, 0).has_value());
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(predecessor, 30000), 0u);
}

}  // namespace
}  // namespace vidlark::test

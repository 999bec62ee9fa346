/*
 * Runs StartWorker on real but hidden controls, with a lambda in place of the code that would
 * launch the worker. The lambda either keeps the capture it is given, so that its contents can be
 * examined, or throws std::system_error as a thread that cannot be created does. No job runs in
 * either case, so the tests read the state, texts, styles and focus exactly as StartWorker left
 * them.
 */
#include "ui/passive_run.h"
#include "ui/setup_worker.h"
#include "ui/ui_state.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace vidlark {
namespace {

// A hidden window with the controls that starting a run and a failed run
// change; the window procedure plays no part in StartWorker itself.
class WorkerStartTest : public ::testing::Test {
protected:
    // A failed assertion in here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        state.window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 560, 280, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(state.window, nullptr) << "no window; is DISPLAY set for the tests?";
        state.statusLabel = Child(StatusLabelId, {24, 22, 512, 66});
        state.progressBar = Child(ProgressBarId, {24, 190, 512, 8});
        state.primaryButton = Child(PrimaryButtonId, {220, 216, 190, 40});
        state.secondaryButton = Child(SecondaryButtonId, {426, 216, 110, 40});
        // Starts on another page and with `launch` set, so that a change to either can be seen.
        state.page = SetupPage::OptionsPage;
        state.options.installDir = L"C:\\Apps\\Vidlark";
        state.options.launch = true;
        state.options.desktopShortcut = false;
    }
    void TearDown() override
    {
        // The window is null if its creation failed. Destroying it takes the child controls with
        // it.
        if (state.window) {
            DestroyWindow(state.window);
        }
        // `launched` is static and outlives the fixture, so it must be emptied or the next test
        // could find this one's capture.
        launched.reset();
    }

    // `bounds` holds x, y, width and height in its four fields, not the edges a RECT normally has.
    // For a child window the menu parameter carries the control's id.
    HWND Child(int id, RECT bounds)
    {
        return CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, bounds.left, bounds.top, bounds.right,
                               bounds.bottom, state.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    }

    static std::wstring TextOf(HWND control)
    {
        wchar_t text[256] = {};
        GetWindowTextW(control, text, 256);
        return text;
    }

    // Reads the control's own style bit. IsWindowVisible would also ask the parent, which is never
    // shown here, and so would report every control as hidden.
    static bool IsShown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

    // Gives x, y, width and height in the parent's client coordinates, the same convention as
    // Child. MapWindowPoints treats the RECT as two points, hence the 2; edges of 92, 136, 262,
    // 176 come back as 92, 136, 170, 40.
    static RECT PlacementOf(HWND control)
    {
        RECT bounds{};
        GetWindowRect(control, &bounds);
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
        return {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
    }

    UiState state;
    // Static so that lambdas without a capture can store into it.
    static inline std::unique_ptr<WorkerCapture> launched;
};

TEST_F(WorkerStartTest, TheWorkerGetsItsOwnOptionsWithoutLaunchAndTheWindowTurnsBusy)
{
    StartWorker(state, [](std::unique_ptr<WorkerCapture> capture) { launched = std::move(capture); });

    // Fatal, since the lines below dereference it.
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(launched->window, state.window);
    EXPECT_EQ(launched->options.installDir, L"C:\\Apps\\Vidlark");
    EXPECT_FALSE(launched->options.desktopShortcut);
    EXPECT_FALSE(launched->options.launch) << "the job would start the application behind the finish page";
    EXPECT_TRUE(state.options.launch) << "the window's own copy is not the worker's";

    EXPECT_TRUE(state.busy);
    EXPECT_EQ(state.page, SetupPage::ProgressPage);
    EXPECT_EQ(TextOf(state.statusLabel), L"Preparing setup...");
    for (HWND button : {state.primaryButton, state.secondaryButton}) {
        // Hiding a window does not disable it, so both are checked.
        EXPECT_FALSE(IsShown(button));
        EXPECT_FALSE(IsWindowEnabled(button));
    }
}

// A passive run has no finish page to offer the start: its job starts the
// application as a silent one does.
TEST_F(WorkerStartTest, APassiveRunsWorkerKeepsLaunch)
{
    state.options.passive = true;
    StartWorker(state, [](std::unique_ptr<WorkerCapture> capture) { launched = std::move(capture); });
    ASSERT_NE(launched, nullptr);
    EXPECT_TRUE(launched->options.launch);
}

TEST_F(WorkerStartTest, AWorkerThatCannotStartEndsAsAFailedRunWithRetry)
{
    // With Russian chosen, the label expected below cannot have come from the English texts.
    state.options.language = L"ru";
    // The exception must be handled inside StartWorker; one that escaped would fail the test here.
    StartWorker(state, [](std::unique_ptr<WorkerCapture>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });

    EXPECT_FALSE(state.busy) << "no result will ever come to clear it";
    EXPECT_EQ(state.page, SetupPage::ProgressPage);
    EXPECT_EQ(TextOf(state.statusLabel), L"Unexpected setup error.");
    EXPECT_EQ(TextOf(state.primaryButton), L"Повторить");
    // SetUp placed this button at 220, 216 with a width of 190, so these numbers show that the
    // failure page was laid out anew. `right` and `bottom` are width and height.
    const RECT retry = PlacementOf(state.primaryButton);
    EXPECT_EQ(retry.left, 92);
    EXPECT_EQ(retry.top, 136);
    EXPECT_EQ(retry.right, 170);
    EXPECT_EQ(retry.bottom, 40);
    for (HWND button : {state.primaryButton, state.secondaryButton}) {
        EXPECT_TRUE(IsShown(button));
        EXPECT_TRUE(IsWindowEnabled(button));
    }
    // The run took the focus away from the button it disabled; Space and
    // Enter must reach "Retry" again.
    EXPECT_EQ(GetFocus(), state.primaryButton);
}

// Nobody is there to press "Retry" or "Close": the run ends as a failure that
// is logged and closes the window by itself, and the process exits with 1.
TEST_F(WorkerStartTest, APassiveRunWhoseWorkerCannotStartFailsAndCountsDownOnClose)
{
    const std::filesystem::path errorLog = std::filesystem::temp_directory_path() / L"Vidlark-bootstrapper-error.log";
    // A log left by an earlier run would otherwise satisfy the comparison at the end.
    std::filesystem::remove(errorLog);
    state.options.passive = true;
    // Starts at success, so the 1 below can only come from the failed start.
    state.exitCode = 0;
    StartWorker(state, [](std::unique_ptr<WorkerCapture>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });

    EXPECT_EQ(state.exitCode, 1);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(TextOf(state.statusLabel), L"Unexpected setup error.");
    EXPECT_FALSE(IsShown(state.primaryButton)) << "a passive run offered a second run";
    // Read straight after StartWorker returns, while the count still stands at its first value.
    EXPECT_EQ(TextOf(state.secondaryButton), L"Close (15)");
    EXPECT_EQ(GetFocus(), state.secondaryButton) << "Enter and Space would press nothing";
    std::ifstream log(errorLog, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::wstring message = L"Unexpected setup error.";
    // The log is UTF-16 with its little-endian byte order mark and nothing after the text: 2 bytes
    // plus 23 characters of 2 bytes each, 48 in all.
    EXPECT_EQ(bytes, "\xFF\xFE" + std::string(reinterpret_cast<const char*>(message.data()), message.size() * 2));
    // Windows refuses to delete a file that is still open here, and this form of remove throws on
    // failure.
    log.close();
    std::filesystem::remove(errorLog);
}

}  // namespace
}  // namespace vidlark

#include "ui/wizard_fixture.h"

#include <algorithm>
#include <set>

namespace vidlark::test {
namespace {

using PassiveRun = WizardTest;

// What a passive window showed while it lived, watched without touching it.
struct WatchedRun {
    std::set<int> positions;
    std::vector<std::wstring> statuses;  // each new text once, in order
    bool askedSomething = false;         // a question or a button was on screen
    std::wstring lastStatus;
    int lastPosition = -1;
};

WatchedRun WatchUntilGone(HWND window, DWORD timeoutMs = 120000)
{
    WatchedRun run;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (IsWindow(window) && GetTickCount64() < deadline) {
        const HWND label = Control(window, StatusLabelId);
        const HWND bar = Control(window, ProgressBarId);
        const std::wstring status = label ? TextOf(label) : L"";
        const int position = bar ? ProgressPosition(bar) : 0;
        if (!label || !bar || !IsWindow(label) || !IsWindow(bar) || status.empty()) {
            // Read from a window that was already going: a passive window always says something.
            Sleep(10);
            continue;
        }
        if (run.statuses.empty() || run.statuses.back() != status) {
            run.statuses.push_back(status);
        }
        run.positions.insert(position);
        run.lastStatus = status;
        run.lastPosition = position;
        for (const int id : {LanguageListId, FolderEditId, BrowseButtonId, DesktopShortcutCheckId,
                             StartMenuShortcutCheckId, PrimaryButtonId, SecondaryButtonId}) {
            const HWND control = Control(window, id);
            run.askedSomething = run.askedSomething || (control && IsShown(control));
        }
        Sleep(10);
    }
    return run;
}

std::string Describe(const WatchedRun& run)
{
    std::string text = "statuses:";
    for (const std::wstring& status : run.statuses) {
        text += " \"" + Narrow(status) + "\"";
    }
    text += "; positions:";
    for (const int position : run.positions) {
        text += " " + std::to_string(position);
    }
    return text;
}

// What every passive run shows: no question, the bar full and "Done." at the
// end. `whileWorking` asks also for a step seen earlier in the run, which an
// install always reports; how many of its steps the sampling catches depends
// on the machine's speed.
void ExpectProgressShown(const WatchedRun& run, const WizardTexts& texts, bool whileWorking)
{
    EXPECT_FALSE(run.askedSomething) << "a passive window showed a question or a button";
    EXPECT_EQ(run.lastStatus, texts.done) << Describe(run);
    EXPECT_EQ(run.lastPosition, 100) << Describe(run);
    if (whileWorking) {
        EXPECT_TRUE(std::any_of(run.positions.begin(), run.positions.end(), [](int p) { return p > 0 && p < 100; }))
            << Describe(run);
        EXPECT_GE(run.statuses.size(), 2u) << Describe(run);
    }
}

TEST_F(PassiveRun, InstallShowsItsProgressClosesItselfAndLeavesWhatASilentInstallLeaves)
{
    const std::wstring folder = InstallFolder();
    setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--passive " + DirArgument(folder));
    const HWND window = WaitForSetupWindow(setup.id);
    ASSERT_NE(window, nullptr) << "no window; is DISPLAY set for the tests?";
    const WatchedRun run = WatchUntilGone(window);
    ExpectProgressShown(run, English, /* whileWorking */ true);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u) << ErrorLogMessage();
    EXPECT_FALSE(std::filesystem::exists(ErrorLog()));

    const InstallationState passive = CaptureState(folder);
    EXPECT_EQ(passive.entryValues.at(L"InstallLocation"), folder);
    ASSERT_TRUE(Uninstall(folder));
    ASSERT_TRUE(Install(folder));
    EXPECT_EQ(Differences(CaptureState(folder), passive), std::vector<std::string>{});
}

TEST_F(PassiveRun, UninstallThroughTheInstalledProgramShowsItsProgressAndRemovesEverything)
{
    const std::wstring folder = InstallFolder();
    ASSERT_TRUE(Install(folder));

    // As an administrator runs it: the installed program hands over to a
    // temporary copy, whose window is the passive one, in Russian.
    setup = StartProgram(folder + L"\\VidlarkSetup.exe", L"--uninstall --passive --language ru " + DirArgument(folder));
    ChildProcess copy;
    ASSERT_TRUE(WaitUntil([&] { return static_cast<bool>((copy = FindUninstallerCopy(setup.id)).process); }, 30000))
        << "no uninstaller copy";
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    const HWND window = WaitForSetupWindow(copy.id);
    ASSERT_NE(window, nullptr);
    const WatchedRun run = WatchUntilGone(window);
    ExpectProgressShown(run, Russian, /* whileWorking */ false);
    EXPECT_EQ(WaitForExit(copy, 30000), 0u) << ErrorLogMessage();
    EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
}

// A package manager waits for this mode as for a silent run: a failure stays
// on screen for 15 seconds, counted down on the focused "Close", which Enter,
// Space and Escape press at once. Every failure is in the error log, the
// drive root that the folder check refuses before any run too.
TEST_F(PassiveRun, AFailureIsShownForFifteenSecondsOrUntilAKeyAndEndsWithOne)
{
    struct Case {
        const WizardTexts* texts;
        std::wstring program;
        std::wstring where;
        std::wstring message;
        WORD key;  // 0: nobody presses anything
    };
    const std::wstring folder = InstallFolder();
    const std::wstring foreign = VIDLARK_TEST_FOREIGN_SETUP_EXE;
    // The folder is refused as the options page refuses it, in the run's language.
    const std::vector<Case> cases = {
        {&English, foreign, DirArgument(folder), L"Payload product mismatch.", 0},
        {&Russian, foreign, DirArgument(folder), L"Payload product mismatch.", VK_RETURN},
        {&English, VIDLARK_TEST_SETUP_EXE, L"--dir C:\\",
         L"Vidlark cannot be installed into the root of a drive (C:\\). Choose a folder on it, such as C:\\Vidlark.",
         VK_SPACE},
        {&Russian, VIDLARK_TEST_SETUP_EXE, L"--dir C:\\",
         L"Vidlark нельзя установить в корень диска (C:\\). Выберите папку на этом диске, например C:\\Vidlark.",
         VK_ESCAPE},
        {&English, VIDLARK_TEST_SETUP_EXE, L"--dir C:\\Apps\\con",
         L"\"con\" is a name that Windows reserves for a device. Choose another name for the folder.", VK_RETURN},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(Narrow(std::wstring(row.texts->name) + L" " + row.where + L", key " + std::to_wstring(row.key)));
        std::filesystem::remove(ErrorLog());
        setup = StartProgram(row.program, L"--passive --language " + std::wstring(row.texts->name) + L" " + row.where);
        const HWND window = WaitForSetupWindow(setup.id);
        ASSERT_NE(window, nullptr);
        const HWND status = Control(window, StatusLabelId);
        const HWND close = Control(window, SecondaryButtonId);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(status) == row.message; }, 60000)) << Narrow(TextOf(status));
        const ULONGLONG shownAt = GetTickCount64();
        EXPECT_FALSE(IsShown(Control(window, PrimaryButtonId))) << "a passive run offered a second run";
        EXPECT_EQ(FocusedControl(window), close);
        const std::wstring closeText = row.texts->closeText;
        EXPECT_EQ(TextOf(close).rfind(closeText + L" (", 0), 0u) << Narrow(TextOf(close));
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(close) || TextOf(close) == closeText + L" (12)"; }, 10000))
            << "the seconds left are not counted down: " << Narrow(TextOf(close));
        EXPECT_EQ(ErrorLogMessage(), Narrow(row.message));

        if (row.key != 0) {
            ASSERT_TRUE(BringToFront(window));
            PressKey(row.key);
            EXPECT_EQ(WaitForExit(setup, 3000), std::optional<DWORD>(1u)) << "the key did not close the window";
        } else {
            EXPECT_EQ(WaitForExit(setup, 30000), std::optional<DWORD>(1u));
            const ULONGLONG shownMs = GetTickCount64() - shownAt;
            EXPECT_GE(shownMs, 13000u);
            EXPECT_LE(shownMs, 20000u);
        }
        EXPECT_FALSE(std::filesystem::exists(folder));
        // The setup log says why as well, whether a run started or not.
        const std::vector<std::string> lines = SetupLogLines(setup.id);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed: " + Narrow(row.message)), lines.end())
            << "no cause in the setup log";
    }
}

// As a deployment tool runs it: the first process returns the result of the
// temporary copy that did the work, a failure too, and not 0 at the hand-over.
TEST_F(PassiveRun, AnUninstallReturnsTheResultOfItsCopy)
{
    const std::wstring nowhere = temp / L"nowhere";
    setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--uninstall --passive " + DirArgument(nowhere));
    ChildProcess copy;
    ASSERT_TRUE(WaitUntil([&] { return static_cast<bool>((copy = FindUninstallerCopy(setup.id)).process); }, 30000))
        << "no uninstaller copy";
    EXPECT_EQ(WaitForExit(setup, 60000), std::optional<DWORD>(1u));
    EXPECT_EQ(ErrorLogMessage(), "Vidlark installation marker not found.");
    const HWND window = WaitForSetupWindow(copy.id);
    ASSERT_NE(window, nullptr);
    RequestClose(window);
    EXPECT_EQ(WaitForExit(copy, 30000), std::optional<DWORD>(1u));
    std::error_code ignored;
    std::filesystem::remove_all(JobFolder(setup.id), ignored);
}

// Another run holds the lock: the window says that it waits, and runs once
// the other has ended.
TEST_F(PassiveRun, ShowsThatItWaitsForAnotherSetupRunAndThenRuns)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const std::wstring folder = InstallFolder();
        HeldSetupMutex other(RunMutexName);
        setup = StartProgram(VIDLARK_TEST_SETUP_EXE,
                             L"--passive --language " + std::wstring(texts->name) + L" " + DirArgument(folder));
        const HWND window = WaitForSetupWindow(setup.id);
        ASSERT_NE(window, nullptr);
        const HWND status = Control(window, StatusLabelId);
        EXPECT_TRUE(WaitUntil([&] { return TextOf(status) == texts->waitingForOtherRun; }, 30000))
            << Narrow(TextOf(status));
        other.Release();
        EXPECT_EQ(WaitForExit(setup, 120000), std::optional<DWORD>(0u)) << ErrorLogMessage();
        EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    }
}

TEST_F(PassiveRun, TogetherWithSilentIsRefusedLikeAnyMalformedCommandLine)
{
    setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --passive");
    const HWND box = WaitForMessageBox(setup.id, L"Vidlark Setup", 30000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"--passive cannot be combined with --silent.");
    EXPECT_EQ(WaitForSetupWindow(setup.id, 0), nullptr) << "a window besides the message";
    PressOk(box);
    EXPECT_EQ(WaitForExit(setup, 30000), 1u);
    EXPECT_FALSE(std::filesystem::exists(ErrorLog()));
}

}  // namespace
}  // namespace vidlark::test

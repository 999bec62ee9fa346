/*
 * Runs the setup program as a separate process and works its wizard window as a user would, from
 * the language page through a run to the closing page. The tests share a pattern: prepare a
 * folder, start the wizard, choose a language, press the primary button, wait for the run, then
 * compare controls, files and registry with what should be there. The two helpers state what a
 * busy window and a failed run look like. The fixture's setup member is the process whose exit
 * code is checked, except where an uninstall has moved on to a temporary copy.
 */
#include "ui/wizard_fixture.h"

#include "ui/paint_rules.h"

namespace vidlark::test {
namespace {

using WizardRun = WizardTest;

// While a worker runs the wizard shows only the status and the bar.
void ExpectBusy(HWND window)
{
    // These must be disabled as well as hidden, since a hidden button still acts on a click
    // message sent to it. For the folder and shortcut controls below, being hidden is enough.
    for (const int id : {LanguageListId, PrimaryButtonId, SecondaryButtonId}) {
        EXPECT_FALSE(IsShown(Control(window, id))) << "control " << id << " shown while busy";
        EXPECT_FALSE(IsWindowEnabled(Control(window, id))) << "control " << id << " enabled while busy";
    }
    for (const int id : {FolderEditId, BrowseButtonId, DesktopShortcutCheckId, StartMenuShortcutCheckId}) {
        EXPECT_FALSE(IsShown(Control(window, id))) << "control " << id << " shown while busy";
    }
    EXPECT_TRUE(IsShown(Control(window, ProgressBarId)));
}

// Checks the page a failed run ends on: retry, back and close, with the bar still in view. The
// status and folder texts are read from the window itself, so those two comparisons test only
// visibility, state and place; callers compare the message on their own.
void ExpectFailedRun(HWND window, const WizardTexts& texts)
{
    ExpectControls(window, {
                               {PrimaryButtonId, L"Button", texts.retry, true, true, {92, 136, 170, 40}},
                               {BackButtonId, L"Button", texts.back, true, true, {270, 136, 110, 40}},
                               {SecondaryButtonId, L"Button", texts.closeText, true, true, {426, 216, 110, 40}},
                               {ProgressBarId, L"msctls_progress32", L"", true, true, {24, 190, 512, 8}},
                               {StatusLabelId, L"Static", TextOf(Control(window, StatusLabelId)), true, true,
                                {24, 22, 512, 66}},
                               {FolderEditId, L"Edit", TextOf(Control(window, FolderEditId)), false, true,
                                {24, 56, 398, 30}},
                           });
    // The failure page has a client area of 560 by 280, unlike the finish page with 620 by 490.
    const SIZE client = ClientSize(window);
    EXPECT_EQ(client.cx, 560);
    EXPECT_EQ(client.cy, 280);
}

// The runtime step forced to run against a server without the installer:
// long enough to watch the reports and to try closing a busy window.
TEST_F(WizardRun, ReportsReachTheStatusAndTheBarAndABusyWindowDoesNotClose)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        // The runtime step fails before anything is installed, so this folder must still be
        // missing at the end of the pass.
        const std::wstring folder = InstallFolder();
        const HWND window = StartWizard(L"--force-runtime " + DirArgument(folder), RuntimeFailingProgram());
        ASSERT_NE(window, nullptr);
        ChooseLanguage(window, *texts);
        Click(Control(window, PrimaryButtonId));

        // The attempt text and its percentage, seen together.
        std::wstring status;
        // Both values are declared outside the condition so that the failure message can print the
        // last pair sampled. -1 marks a position that was never read.
        int position = -1;
        EXPECT_TRUE(WaitUntil(
            [&] {
                status = TextOf(Control(window, StatusLabelId));
                position = ProgressPosition(Control(window, ProgressBarId));
                return status.starts_with(texts->downloadingRuntime) && position == 15;
            },
            60000))
            << "status \"" << Narrow(status) << "\" at " << position;
        ExpectBusy(window);

        // Tries both ways out, the window's close command and the hidden button. Either could end
        // the program if the busy state did not block it.
        RequestClose(window);
        Click(Control(window, SecondaryButtonId));
        // Gives a wrongly accepted close time to take effect before the two checks that follow.
        Sleep(500);
        EXPECT_TRUE(IsWindow(window)) << "a busy window went away";
        // A timeout of 0 looks once without waiting; no value means that the process still runs.
        EXPECT_FALSE(WaitForExit(setup, 0).has_value()) << "the program ended while busy";

        ASSERT_TRUE(WaitForRun(window));
        EXPECT_EQ(TextOf(Control(window, StatusLabelId)),
                  std::wstring(texts->runtimeFailed) + L"The Microsoft download server returned HTTP 404.");
        ExpectFailedRun(window, *texts);
        // The bar stays at the 15 percent of the download step, neither reset to 0 nor filled to
        // 100.
        EXPECT_EQ(ProgressPosition(Control(window, ProgressBarId)), 15) << "the bar did not keep its place";

        // The same request that was ignored during the run must work now that the run is over.
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u) << "window mode ends with 0 after a failure";
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

// Uses a setup program whose payload is refused, so the outcome is the same however often the run
// is repeated. That makes it possible to compare the page after the first run with the page after
// the retry.
TEST_F(WizardRun, FailedRunShowsTheMessageAndRetryRunsAgain)
{
    const std::wstring folder = InstallFolder();
    const HWND window = StartWizard(DirArgument(folder), VIDLARK_TEST_FOREIGN_SETUP_EXE);
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitForRun(window));
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)), L"Payload product mismatch.");
    ExpectFailedRun(window, English);
    EXPECT_EQ(WaitForMessageBox(setup.id, L"Vidlark Setup", 0), nullptr) << "a message box besides the window";

    // A fresh run ends in the same failure, with the same page.
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitForRun(window));
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)), L"Payload product mismatch.");
    ExpectFailedRun(window, English);

    // On the failure page the secondary button closes the program, and the exit code is 0 although
    // no run succeeded.
    Click(Control(window, SecondaryButtonId));
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

// Lets the first run fail for a reason the test can take away, then retries in the same window.
// Nothing is entered again in between, so the folder and the cleared desktop choice used by the
// second run can only come from what the window kept.
TEST_F(WizardRun, RetryKeepsTheFolderAndTheShortcutChoices)
{
    // A file where the payload's extension folder must go: the copy fails
    // until the file is gone.
    const std::wstring folder = InstallFolder();
    const std::wstring blocker = folder + L"\\extension";
    WriteFileBytes(blocker, "a file, not a folder");

    const HWND window = StartWizard(DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    Click(Control(window, DesktopShortcutCheckId));
    // The click toggles the box, so this also proves that it started out ticked. Without that the
    // check for a missing desktop link would mean little.
    ASSERT_FALSE(IsChecked(Control(window, DesktopShortcutCheckId)));
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitForRun(window));
    // The wording of the failure is left open; it only has to be there and differ from the success
    // text.
    const std::wstring failure = TextOf(Control(window, StatusLabelId));
    EXPECT_FALSE(failure.empty());
    EXPECT_NE(failure, English.done);
    ExpectFailedRun(window, English);

    // With the file gone the extension folder can be created, and the retry can succeed.
    std::filesystem::remove(blocker);
    Click(Control(window, PrimaryButtonId));
    // Waits for the finish page's own button rather than for the end of the run. A second failure
    // would also end the run, but it never shows this button, so the wait would time out and print
    // the status.
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
        << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\.vidlark-install.json"));
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    // The two links are checked as a pair: the cleared choice makes none, while the untouched
    // start menu choice still makes its own.
    EXPECT_FALSE(std::filesystem::exists(DesktopLink(L"Vidlark.lnk"))) << "the unticked desktop shortcut was made";
    EXPECT_TRUE(std::filesystem::exists(StartMenuLink(L"Vidlark", L"Vidlark.lnk")));

    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

TEST_F(WizardRun, InstallReachesTheFinishPageAndFinishStartsTheApplicationOnlyWhenTicked)
{
    // One pass of the test: the language, whether the launch box stays ticked, and the install
    // folder's name. The last member has a default, so the cases that keep the application can
    // leave it out.
    struct Case {
        const WizardTexts* texts;
        bool launch;
        const wchar_t* folderName;
        bool applicationGone = false;  // removed before "Finish" is pressed
    };
    // Three outcomes: ticked and started, unticked and not started, ticked but impossible to
    // start. The folder names also put a space and Cyrillic letters through the command line and
    // the file system.
    for (const Case& test : {Case{&English, true, L"Vid lark"}, Case{&Russian, false, L"Видларк"},
                             Case{&Russian, true, L"Gone", true}}) {
        SCOPED_TRACE(Narrow(test.texts->name) + (test.launch ? " ticked" : " unticked") +
                     (test.applicationGone ? ", application gone" : ""));
        const std::wstring folder = InstallFolder(test.folderName);
        // --launch is for silent runs: the window's job never starts the
        // application itself.
        const HWND window = StartWizard(L"--launch " + DirArgument(folder));
        ASSERT_NE(window, nullptr);
        ChooseLanguage(window, *test.texts);
        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
            << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";

        // The finish page is larger than the others because it also holds the instructions, the
        // extension folder and the launch box.
        const SIZE client = ClientSize(window);
        EXPECT_EQ(client.cx, 620);
        EXPECT_EQ(client.cy, 490);
        ExpectControls(window, {
                                   {StatusLabelId, L"Static", test.texts->done, true, true, {24, 22, 572, 30}},
                                   // Still disabled from the run, and hidden.
                                   {PrimaryButtonId, L"Button", TextOf(Control(window, PrimaryButtonId)), false,
                                    false, PlacementOf(Control(window, PrimaryButtonId))},
                                   {SecondaryButtonId, L"Button", test.texts->finish, true, true, {456, 430, 140, 40}},
                                   {ProgressBarId, L"msctls_progress32", L"", false, true, {24, 190, 512, 8}},
                                   {ExtensionFolderButtonId, L"Button", test.texts->openExtensionFolder, true, true,
                                    {24, 364, 300, 36}, WS_TABSTOP},
                                   {FolderEditId, L"Edit", folder, false, true, {24, 56, 398, 30}},
                               });
        EXPECT_EQ(ProgressPosition(Control(window, ProgressBarId)), 100);

        // The controls below are found by class and exact text instead of an id, so a wrong text
        // shows up as a missing control.
        const HWND instructions = FindChild(window, L"Static", test.texts->instructions);
        EXPECT_NE(instructions, nullptr) << "no instructions; label reads \""
                                         << Narrow(TextOf(FindChildByPrefix(window, L"Static", L"Vidlark"))) << "\"";
        // A missing label needs no guard here: PlacementOf answers null with -1 in all four
        // fields, which cannot equal the expected placement.
        EXPECT_EQ(PlacementOf(instructions), (Placement{24, 62, 572, 254}));
        const HWND extensionBox = FindChild(window, L"Edit", folder + L"\\extension");
        ASSERT_NE(extensionBox, nullptr) << "no box with the extension folder";
        EXPECT_EQ(PlacementOf(extensionBox), (Placement{24, 324, 572, 28}));
        // The box shows the path for copying and must not accept typing.
        EXPECT_NE(GetWindowLongW(extensionBox, GWL_STYLE) & ES_READONLY, 0);
        const HWND launchCheck = FindChild(window, L"Button", test.texts->launch);
        ASSERT_NE(launchCheck, nullptr) << "no launch check box";
        EXPECT_EQ(PlacementOf(launchCheck), (Placement{24, 430, 350, 32}));
        EXPECT_TRUE(IsChecked(launchCheck));

        // An application started by mistake would need a moment to appear, so looking at once
        // could miss it.
        Sleep(2000);
        EXPECT_FALSE(FindApplication(folder).process) << "the job started the application";

        if (!test.launch) {
            Click(launchCheck);
            ASSERT_FALSE(IsChecked(launchCheck));
        }
        // The file is removed only now, after the install has been checked, so that the press on
        // finish is what meets the missing application.
        if (test.applicationGone) {
            // The page says it could not start the application and stays;
            // the next press only closes.
            ASSERT_TRUE(std::filesystem::remove(folder + L"\\Vidlark.exe"));
            Click(Control(window, SecondaryButtonId));
            EXPECT_TRUE(IsWindow(window)) << "the page closed without a word";
            EXPECT_EQ(TextOf(Control(window, StatusLabelId)), test.texts->launchFailed);
            // The page clears the box itself after the failed start, so the next press has nothing
            // left to launch and can close the window.
            EXPECT_FALSE(IsChecked(launchCheck));
        }
        // For the case without the application this is the second press; for the other two it is
        // the first.
        Click(Control(window, SecondaryButtonId));
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
        ChildProcess application;
        // The result is ignored because the next line decides. A ticked case gets 20 seconds for a
        // slow start, and the wait ends early once the process is found. When none may appear the
        // full time passes: 3 seconds unticked, 20 with the file removed.
        WaitUntil([&] { return (application = FindApplication(folder)).process.Valid(); }, test.launch ? 20000 : 3000);
        // For the three cases this expects true, false and false: only the first is ticked and
        // still has its application.
        EXPECT_EQ(application.process.Valid(), test.launch && !test.applicationGone);
    }
}

// Starts the uninstall with --from-temp, so the process started here shows the wizard itself and
// setup stays the process to watch. Handing over to a copy is covered by the next test.
TEST_F(WizardRun, UninstallEndsWithDoneAndFinishOnTheOptionsPageSize)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const std::wstring folder = InstallFolder();
        ASSERT_TRUE(Install(folder));
        const HWND window = StartWizard(L"--uninstall --from-temp " + DirArgument(folder));
        ASSERT_NE(window, nullptr);
        ChooseLanguage(window, *texts);
        EXPECT_EQ(TextOf(Control(window, PrimaryButtonId)), texts->uninstall);
        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitForRun(window));

        // Still 560 by 280: an uninstall does not grow the window to the finish page's size.
        const SIZE client = ClientSize(window);
        EXPECT_EQ(client.cx, 560);
        EXPECT_EQ(client.cy, 280);
        ExpectControls(window, {
                                   {StatusLabelId, L"Static", texts->done, true, true, {24, 22, 512, 66}},
                                   {SecondaryButtonId, L"Button", texts->finish, true, true, {426, 216, 110, 40}},
                                   {ProgressBarId, L"msctls_progress32", L"", true, true, {24, 190, 512, 8}},
                                   {ExtensionFolderButtonId, nullptr, L"", false, false, {}},
                               });
        EXPECT_FALSE(IsShown(Control(window, PrimaryButtonId)));
        EXPECT_EQ(ProgressPosition(Control(window, ProgressBarId)), 100);
        const Picture picture = CaptureClient(window);
        SaveScreenshot(picture, std::wstring(texts->name) + L"-uninstalled");
        // The bar lies at 24,190 and measures 512 by 8, so it ends at 536,198. One pixel taken off
        // each side gives 25,191 to 535,197 and keeps its edge out of the colour measurement.
        const RECT bar = {25, 191, 535, 197};
        EXPECT_EQ(Describe(DominantColour(picture, bar)), Describe(RgbOf(DarkPalette().progress)))
            << "the full bar in the accent";
        // After an uninstall there is nothing to start, so the launch box must not exist at all.
        EXPECT_EQ(FindChild(window, L"Button", texts->launch), nullptr);
        EXPECT_FALSE(std::filesystem::exists(folder + L"\\.vidlark-install.json"));
        EXPECT_FALSE(std::filesystem::exists(folder + L"\\Vidlark.exe"));

        Click(Control(window, SecondaryButtonId));
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
        // Leaves time for a wrongly started application to show up before the check.
        Sleep(1000);
        EXPECT_FALSE(FindApplication(folder).process);
    }
}

// As Add/Remove Programs runs it: the installed setup program hands over to a
// temporary copy and ends, the copy shows the wizard, and after the uninstall
// the installed setup program is gone with everything else.
TEST_F(WizardRun, TheRegisteredUninstallCommandRunsFromATemporaryCopy)
{
    const std::wstring folder = InstallFolder(L"Vid lark");
    ASSERT_TRUE(Install(folder));
    // Runs the command exactly as the install registered it, so its quoting is tested too; the
    // folder name contains a space for that purpose.
    ChildProcess first = StartCommandLine(RegistryValues(EntryKey)[L"UninstallString"]);
    ASSERT_NE(first.id, 0u);
    ChildProcess copy;
    // Up to 200 looks with 50 ms between them, about 10 seconds. The copy is found through the id
    // of the process that started it.
    for (int attempt = 0; attempt < 200 && !copy.process; ++attempt) {
        copy = FindUninstallerCopy(first.id);
        if (!copy.process) {
            Sleep(50);
        }
    }
    ASSERT_TRUE(copy.process) << "no copy was started";
    // The first process has to end by itself, since a running program's file cannot be deleted and
    // the installed setup program must go as well.
    EXPECT_EQ(WaitForExit(first, 30000), 0u);

    // The window is looked up by the copy's process id, because the first process never owns the
    // one that does the work.
    const HWND window = WaitForSetupWindow(copy.id);
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    EXPECT_EQ(TextOf(Control(window, PrimaryButtonId)), English.uninstall);
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitForRun(window));
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)), English.done);
    Click(Control(window, SecondaryButtonId));
    EXPECT_EQ(WaitForExit(copy, 30000), 0u);

    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
    EXPECT_TRUE(RegistryValues(EntryKey).empty());
    // Clean-up of the copy's folder is not part of the test. With an error code remove_all reports
    // a failure there instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(first.id)),
                                ignored);
}

// Started from Add/Remove Programs and left on its first page, the uninstall
// keeps no other run of the user waiting; once the user starts it, it holds
// the lock until it ends, as any wizard's run does.
TEST_F(WizardRun, AnUninstallHoldsTheLockOnlyWhileItWorks)
{
    const std::wstring folder = InstallFolder();
    ASSERT_TRUE(Install(folder));
    ChildProcess first = StartCommandLine(RegistryValues(EntryKey)[L"UninstallString"]);
    ASSERT_NE(first.id, 0u);
    ChildProcess copy;
    // The condition stores each result in copy before testing it, so copy holds the found process
    // once the wait succeeds.
    WaitUntil([&] { return (copy = FindUninstallerCopy(first.id)).process.Valid(); }, 10000);
    ASSERT_TRUE(copy.process) << "no copy was started";
    EXPECT_EQ(WaitForExit(first, 30000), 0u);
    const HWND window = WaitForSetupWindow(copy.id);
    ASSERT_NE(window, nullptr);

    // The wizard is open but nothing was pressed, so neither part of the lock may be taken.
    EXPECT_FALSE(IsSetupMutexHeld(RunMutexName));
    EXPECT_FALSE(IsSetupMutexHeld(HandOverMutexName));
    const ULONGLONG started = GetTickCount64();
    // A complete silent repair runs while the uninstall window is open. It also leaves the
    // installation whole for the uninstall that follows.
    EXPECT_EQ(RunSetup(L"--silent --repair " + DirArgument(folder)), 0u) << ErrorLogMessage();
    // The exit code alone would not reveal a repair that waited first and then went on, so the
    // time is limited too.
    EXPECT_LT(GetTickCount64() - started, 30000u) << "the repair waited for the idle window";

    ChooseLanguage(window, English);
    {
        // Another run's part of the lock keeps the uninstall at its start,
        // holding the part it took already.
        HeldSetupMutex other(HandOverMutexName);
        Click(Control(window, PrimaryButtonId));
        const HWND status = Control(window, StatusLabelId);
        EXPECT_TRUE(WaitUntil([&] { return TextOf(status) == English.waitingForOtherRun; }, 30000))
            << Narrow(TextOf(status));
        EXPECT_TRUE(IsSetupMutexHeld(RunMutexName)) << "a run started now would not wait for the uninstall";
    }
    // With the other part released, the waiting uninstall goes on without another click.
    ASSERT_TRUE(WaitForRun(window));
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)), English.done);
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
    Click(Control(window, SecondaryButtonId));
    EXPECT_EQ(WaitForExit(copy, 30000), 0u);
    // Checked only after the process has ended: by then the lock must be free for the next run.
    EXPECT_FALSE(IsSetupMutexHeld(RunMutexName));
    std::error_code ignored;
    std::filesystem::remove_all(JobFolder(first.id), ignored);
}

TEST_F(WizardRun, RepairRunsOverTheInstalledFolderAndReachesTheFinishPage)
{
    const std::wstring folder = InstallFolder();
    ASSERT_TRUE(Install(folder));
    // Damages the installation so that the repair has something to restore; otherwise the file's
    // presence at the end would prove nothing.
    std::filesystem::remove(folder + L"\\Vidlark.exe");
    const HWND window = StartWizard(L"--repair " + DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    // The button's text shows that the option was understood before the run is started.
    EXPECT_EQ(TextOf(Control(window, PrimaryButtonId)), English.repair);
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
        << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe")) << "the repair did not put the file back";
    EXPECT_NE(FindChild(window, L"Edit", folder + L"\\extension"), nullptr);
    // Closes the window without pressing finish. The launch choice belongs to the finish button,
    // so this way out must not start the application.
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    EXPECT_FALSE(FindApplication(folder).process) << "closing the finish page started the application";
}

}  // namespace
}  // namespace vidlark::test

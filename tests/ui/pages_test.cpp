/*
 * Starts the setup program for each scenario and compares the window's pages with tables of
 * expected controls. LanguagePage and OptionsPage build those tables, and ExpectLanguagePage and
 * ExpectOptionsPage check them together with the title, list or check box state. Tests usually
 * move from the first page to the second with ChooseLanguage, then close the window and wait for
 * the exit code. That wait has to come last in each loop pass, because the next pass starts the
 * program again through the same fixture.
 */
#include "ui/wizard_fixture.h"

#include <commctrl.h>

namespace vidlark::test {
namespace {

using WizardPages = WizardTest;

// Each row gives id, window class, text, shown, enabled, then left, top, width and height, and
// optionally style bits. The right edges line up: the list ends at 24 + 356 = 380, and so does the
// primary button at 210 + 170.
std::vector<ExpectedControl> LanguagePage(const WizardTexts& texts)
{
    return {
        {StatusLabelId, L"Static", texts.installerLanguage, true, true, {24, 22, 356, 26}},
        {LanguageListId, L"ListBox", L"", true, true, {24, 52, 356, 64},
         LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_TABSTOP},
        {ProgressBarId, L"msctls_progress32", L"", false, true, {24, 122, 356, 8}, PBS_SMOOTH},
        {PrimaryButtonId, L"Button", texts.continueText, true, true, {210, 136, 170, 40}, BS_OWNERDRAW},
        {SecondaryButtonId, L"Button", texts.closeText, false, true, {270, 136, 110, 40}, BS_OWNERDRAW},
        {FolderEditId, nullptr, L"", false, false, {}},
    };
}

// Describes the page for a plain installation; the repair and uninstall test adapts a copy. The
// content ends at 24 + 512 = 536, which leaves a margin of 24 in the client width of 560. The
// hidden language list keeps its rectangle from the first page, while the progress bar moves down
// and widens.
std::vector<ExpectedControl> OptionsPage(const WizardTexts& texts, const std::wstring& folder)
{
    return {
        {StatusLabelId, L"Static", texts.installationFolder, true, true, {24, 22, 512, 66}},
        {LanguageListId, L"ListBox", L"", false, true, {24, 52, 356, 64}},
        // No WS_BORDER: the edit control takes it out of its style and draws
        // the border itself.
        {FolderEditId, L"Edit", folder, true, true, {24, 56, 398, 30}, WS_TABSTOP | ES_AUTOHSCROLL},
        {BrowseButtonId, L"Button", texts.browse, true, true, {430, 56, 106, 30}, WS_TABSTOP},
        {DesktopShortcutCheckId, L"Button", texts.desktopShortcut, true, true, {24, 108, 512, 28},
         WS_TABSTOP | BS_AUTOCHECKBOX},
        {StartMenuShortcutCheckId, L"Button", texts.startMenuShortcut, true, true, {24, 144, 512, 28},
         WS_TABSTOP | BS_AUTOCHECKBOX},
        {ProgressBarId, L"msctls_progress32", L"", false, true, {24, 190, 512, 8}},
        {PrimaryButtonId, L"Button", texts.install, true, true, {220, 216, 190, 40}},
        {SecondaryButtonId, L"Button", texts.closeText, true, true, {426, 216, 110, 40}},
    };
}

void ExpectLanguagePage(HWND window, const WizardTexts& texts)
{
    EXPECT_EQ(TextOf(window), texts.languageTitle);
    ExpectControls(window, LanguagePage(texts));
    // The list names each language in that language, so the items stay the same after relabelling
    // and only the selection follows the texts.
    EXPECT_EQ(ListItems(Control(window, LanguageListId)), (std::vector<std::wstring>{L"English", L"Русский"}));
    EXPECT_EQ(ListSelection(Control(window, LanguageListId)), texts.listIndex);
}

// Fits only a fresh installation, with both boxes ticked and the folder editable. The title is the
// same in both languages, so it can't show which one was chosen; the control texts do that.
void ExpectOptionsPage(HWND window, const WizardTexts& texts, const std::wstring& folder)
{
    EXPECT_EQ(TextOf(window), L"Vidlark Setup");
    const SIZE client = ClientSize(window);
    EXPECT_EQ(client.cx, 560);
    EXPECT_EQ(client.cy, 280);
    ExpectControls(window, OptionsPage(texts, folder));
    EXPECT_TRUE(IsChecked(Control(window, DesktopShortcutCheckId)));
    EXPECT_TRUE(IsChecked(Control(window, StartMenuShortcutCheckId)));
}

TEST_F(WizardPages, LanguagePageIsCentredEnglishWhateverTheCommandLineSaysAndRelabelsAtOnce)
{
    const HWND window = StartWizard(L"--language ru");
    ASSERT_NE(window, nullptr);
    const RECT bounds = WindowBounds(window);
    EXPECT_EQ(bounds.right - bounds.left, 420);
    EXPECT_EQ(bounds.bottom - bounds.top, 238);
    // Centred on the whole primary screen, not on the area the taskbar leaves free. At 1920 by
    // 1080 the corner is at (1920 - 420) / 2 = 750 and (1080 - 238) / 2 = 421.
    EXPECT_EQ(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - 420) / 2);
    EXPECT_EQ(bounds.top, (GetSystemMetrics(SM_CYSCREEN) - 238) / 2);
    // The mask also holds the resizing border and the minimize and maximize bits, so the
    // comparison proves that those are absent.
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                                   WS_MAXIMIZEBOX),
              WS_CAPTION | WS_SYSMENU);
    {
        SCOPED_TRACE("at start");
        ExpectLanguagePage(window, English);
    }
    // The page starts in English, so beginning with Russian makes every click a real change. The
    // wait for the title then can't be met by the title from before the click.
    for (const WizardTexts* texts : {&Russian, &English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        ClickListItem(Control(window, LanguageListId), texts->listIndex);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(window) == texts->languageTitle; }, 5000));
        ExpectLanguagePage(window, *texts);
    }
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

TEST_F(WizardPages, OptionsPageInEitherLanguageKeepsTheTopLeftCorner)
{
    const std::wstring folder = temp / L"Vid lark";
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const HWND window = StartWizard(DirArgument(folder));
        ASSERT_NE(window, nullptr);
        // Measured on the language page, before the window grows; the growth must go right and
        // down only.
        const RECT before = WindowBounds(window);
        ChooseLanguage(window, *texts);
        ExpectOptionsPage(window, *texts, folder);
        const RECT after = WindowBounds(window);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);

        Click(Control(window, SecondaryButtonId));
        // The program must have ended before the folder is looked for, or it could still create it
        // after the check.
        EXPECT_EQ(WaitForExit(setup, 30000), 0u) << "Close did not end the program";
        EXPECT_FALSE(std::filesystem::exists(folder)) << "closing installed something";
    }
}

TEST_F(WizardPages, DoubleClickOnALanguageGoesStraightToTheOptionsPage)
{
    const std::wstring folder = temp / L"Vidlark";
    // Russian is not selected at the start, so its double click has to select the item as well as
    // leave the page. English covers the item that is already selected.
    for (const WizardTexts* texts : {&Russian, &English}) {
        SCOPED_TRACE(Narrow(texts->name));
        const HWND window = StartWizard(DirArgument(folder));
        ASSERT_NE(window, nullptr);
        DoubleClickListItem(Control(window, LanguageListId), texts->listIndex);
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000)) << "no options page";
        ExpectOptionsPage(window, *texts, folder);
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

TEST_F(WizardPages, FolderBoxStartsWithTheGivenTheRegisteredOrTheDefaultFolder)
{
    const std::wstring base = temp.Path().wstring();
    // The relative case is expected under the test's own current directory, so it relies on the
    // setup program running in that same directory.
    const std::wstring current = std::filesystem::current_path().wstring();
    struct Case {
        const char* what;
        std::wstring arguments;
        std::wstring registered;  // InstallLocation of the Add/Remove Programs entry, if any
        std::wstring expected;
    };
    // The order of preference is the folder on the command line, then the registered one, then the
    // default. A given path is also normalised: "x\..\a/./b" under the base drops "x", turns the
    // slashes round and ends as "a\b".
    const std::vector<Case> cases = {
        {"given", DirArgument(base + L"\\Vid lark"), L"", base + L"\\Vid lark"},
        {"given with dots and slashes", L"--dir \"" + base + L"\\x\\..\\a/./b\"", L"", base + L"\\a\\b"},
        {"given relative", L"--dir \"rel folder\\sub\"", L"", current + L"\\rel folder\\sub"},
        {"given wins over registered", DirArgument(base + L"\\given"), base + L"\\registered", base + L"\\given"},
        {"registered", L"", base + L"\\registered", base + L"\\registered"},
        {"default", L"", L"", ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Vidlark"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Clears what an earlier case registered; otherwise the default case would find that
        // folder instead.
        ForgetInstallations();
        if (!test.registered.empty()) {
            SetValue(EntryKey, L"InstallLocation", test.registered);
        }
        const HWND window = StartWizard(test.arguments);
        ASSERT_NE(window, nullptr);
        ChooseLanguage(window, English);
        EXPECT_EQ(TextOf(Control(window, FolderEditId)), test.expected);
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

TEST_F(WizardPages, RepairAndUninstallLockTheFolder)
{
    const std::wstring folder = temp / L"Vidlark";
    struct Case {
        const wchar_t* arguments;
        const WizardTexts* texts;
        const wchar_t* primary;
        bool checkBoxes;
    };
    // The last case passes both switches and expects uninstalling to win.
    const std::vector<Case> cases = {
        {L"--repair", &English, English.repair, true},
        {L"--repair", &Russian, Russian.repair, true},
        {L"--uninstall --from-temp", &English, English.uninstall, false},
        {L"--uninstall --from-temp", &Russian, Russian.uninstall, false},
        {L"--repair --uninstall --from-temp", &English, English.uninstall, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Narrow(test.arguments) + " " + Narrow(test.texts->name));
        const HWND window = StartWizard(std::wstring(test.arguments) + L" " + DirArgument(folder));
        ASSERT_NE(window, nullptr);
        ChooseLanguage(window, *test.texts);
        // Starts from the installation table and changes only what differs, so positions and the
        // remaining texts are still checked in these modes.
        std::vector<ExpectedControl> expected = OptionsPage(*test.texts, folder);
        for (ExpectedControl& control : expected) {
            if (control.id == FolderEditId || control.id == BrowseButtonId) {
                control.enabled = false;
            } else if (control.id == PrimaryButtonId) {
                control.text = test.primary;
            } else if (control.id == DesktopShortcutCheckId || control.id == StartMenuShortcutCheckId) {
                control.shown = test.checkBoxes;
            }
        }
        ExpectControls(window, expected);
        // Holds for uninstalling too, where the boxes are hidden but still ticked.
        EXPECT_TRUE(IsChecked(Control(window, DesktopShortcutCheckId)));
        EXPECT_TRUE(IsChecked(Control(window, StartMenuShortcutCheckId)));
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

TEST_F(WizardPages, InstallWithAnEmptyFolderBoxStaysOnTheOptionsPage)
{
    const HWND window = StartWizard(DirArgument(temp / L"Vidlark"));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    const HWND folderBox = Control(window, FolderEditId);
    DWORD_PTR ignored = 0;
    // The box belongs to another process, so the timeout keeps a hung window from blocking the
    // test for more than about five seconds.
    SendMessageTimeoutW(folderBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_NORMAL, 5000, &ignored);
    Click(Control(window, PrimaryButtonId));
    // Nothing is expected to change, so there is no condition to wait for; the pause gives a wrong
    // page change or message box time to appear before the checks.
    Sleep(1000);
    EXPECT_TRUE(IsShown(folderBox)) << "left the options page";
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)), English.installationFolder);
    EXPECT_EQ(TextOf(Control(window, FolderMessageId)), L"Type the folder to install Vidlark into.");
    EXPECT_EQ(WaitForMessageBox(setup.id, L"Vidlark Setup", 0), nullptr);
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

TEST_F(WizardPages, CancelledFolderDialogLeavesTheFolderBox)
{
    const std::wstring folder = temp / L"Vidlark";
    const HWND window = StartWizard(DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    // The dialog is modal: a click that waited until it was handled would not return while the
    // dialog is open, and the code below could never cancel it.
    ClickWithoutWaiting(Control(window, BrowseButtonId));
    const HWND dialog = WaitForDialog(setup.id, WindowWaitMs);
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    // The same command a Cancel button sends, posted so that the test doesn't wait inside the
    // dialog's own handling.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000)) << "the dialog stayed";
    EXPECT_EQ(TextOf(Control(window, FolderEditId)), folder);
    EXPECT_TRUE(IsShown(Control(window, FolderEditId)));
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

TEST_F(WizardPages, DriveRootFolderEndsInTheMessageBox)
{
    const HWND window = StartWizard(L"--dir C:\\");
    ASSERT_NE(window, nullptr);
    // Pressed on the language page, without choosing a language first, so the message is expected
    // in English.
    Click(Control(window, PrimaryButtonId));
    const HWND box = WaitForMessageBox(setup.id, L"Vidlark Setup", WindowWaitMs);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(MessageBoxText(box), L"A drive root cannot be used for installation.");
    // Either a hidden or a destroyed window passes; only one that is still visible fails.
    EXPECT_FALSE(IsWindowVisible(window) && IsWindow(window)) << "the wizard stayed";
    PressOk(box);
    // The refusal is reported through exit code 1, unlike the 0 expected when the user simply
    // closes the window.
    EXPECT_EQ(WaitForExit(setup, 30000), 1u);
}

}  // namespace
}  // namespace vidlark::test

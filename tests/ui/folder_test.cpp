/*
 * Drives the setup wizard from outside, through window messages, clicks and keys, to check how its
 * options page treats the installation folder: which ones it refuses and with what words, what
 * survives a failed run, where the folder dialog opens and where the focus stays. A pass starts a
 * wizard, picks a language to reach the options page, acts on it and then polls the controls until
 * the expected state appears or a time limit ends. The fixture's `setup` stands for the running
 * wizard, so a pass closes it and awaits exit code 0 before the next one starts another. Files
 * that provoke a refusal or a failure are written below `temp` before the wizard has to judge
 * them.
 */
#include "ui/wizard_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vidlark::test {
namespace {

using WizardFolder = WizardTest;

// Replaces the whole text of the folder box at once with WM_SETTEXT, which the system carries into
// the wizard's process. No keys are pressed and the focus does not move. The call gives up after 5
// seconds and its result is dropped, so a wizard that does not answer shows up in the checks that
// follow.
void TypeFolder(HWND window, const std::wstring& text)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(Control(window, FolderEditId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_NORMAL, 5000, &ignored);
}

// A refused folder keeps the options page as it was: the box with its text
// and the focus, the page's own label and button, and nothing started.
void ExpectRefused(HWND window, const WizardTexts& texts, const std::wstring& typed, const std::wstring& message)
{
    const HWND refusal = Control(window, FolderMessageId);
    // Visibility alone would not do: the refusal of the previous row may still be on the page, and
    // only the text tells the new one from it. Being an EXPECT, a miss is reported and the
    // remaining rows still run.
    EXPECT_TRUE(WaitUntil([&] { return IsShown(refusal) && TextOf(refusal) == message; }, 10000))
        << "the message reads \"" << Narrow(TextOf(refusal)) << "\"";
    const HWND folderBox = Control(window, FolderEditId);
    EXPECT_TRUE(IsShown(folderBox)) << "left the options page";
    EXPECT_EQ(TextOf(folderBox), typed);
    // TypeFolder set the text by message, which gives no focus, so the box cannot have got it from
    // there.
    EXPECT_EQ(FocusedControl(window), folderBox) << "the box did not get the focus";
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)), texts.installationFolder);
    EXPECT_EQ(TextOf(Control(window, PrimaryButtonId)), texts.install);
    EXPECT_FALSE(IsShown(Control(window, ProgressBarId))) << "a run started";
    // Below the box, above the check boxes, which make room for a longer one.
    const Placement box = PlacementOf(folderBox);
    // At 96 DPI the box spans 56 to 56 + 30 = 86, so the message must start at 86 or lower. Its
    // lower limit is read from the check box as it stands now, not from the designed 108, because
    // a longer message moves that box down.
    const Placement shown = PlacementOf(refusal);
    EXPECT_GE(shown.y, box.y + box.height) << Describe(shown);
    EXPECT_LE(shown.y + shown.height, PlacementOf(Control(window, DesktopShortcutCheckId)).y) << Describe(shown);
}

// Every folder the users typed, and the other refusals of the page:
// each keeps the options page with one plain sentence in its language, and
// the corrected folder then installs.
TEST_F(WizardFolder, ARefusedFolderKeepsTheOptionsPageWithAPlainMessageAndTheCorrectedOneInstalls)
{
    // Both planted files are compared byte for byte after the refusals, so their content is chosen
    // to be unlike anything an installation would write.
    WriteFileBytes(temp / L"Foreign\\Vidlark.exe", "the user's own file");
    const std::wstring foreign = temp / L"Foreign";
    // Another product's installation record, which a run refuses to touch.
    const std::string otherRecord = "{\"product\": \"Orvanta Media Downloader\"}";
    WriteFileBytes(temp / L"Other\\.vidlark-install.json", otherRecord);
    const std::wstring other = temp / L"Other";
    // One text to type and the exact sentence expected for it in each language.
    struct Row {
        std::wstring typed;
        std::wstring english;
        std::wstring russian;
    };
    // The rows lean on the machine as well as on the planted files: there must be no drive Q:, and
    // C:\windows\win.ini must exist as a file. The row of three spaces also shows that the box
    // keeps what was typed, since ExpectRefused compares it untrimmed. No two rows share a
    // sentence, which lets the wait tell one refusal from the next.
    const std::vector<Row> rows = {
        {L"Q:\\Apps\\Vidlark", L"There is no drive Q: on this computer.", L"Диска Q: на этом компьютере нет."},
        {L"Vidlark", L"\"Vidlark\" is not a full path. Type one that starts with a drive, such as C:\\Apps\\Vidlark.",
         L"«Vidlark» — не полный путь. Укажите путь, который начинается с буквы диска, например C:\\Apps\\Vidlark."},
        {L"   ", L"Type the folder to install Vidlark into.", L"Укажите папку, в которую нужно установить Vidlark."},
        {L"C:\\Apps\\bad<name>|x?\\Vidlark",
         L"The name \"bad<name>|x?\" holds characters that Windows does not allow in names: < > : \" | ? *",
         L"Имя «bad<name>|x?» содержит символы, запрещённые в именах Windows: < > : \" | ? *"},
        {L"C:\\windows\\win.ini", L"\"C:\\windows\\win.ini\" is a file, not a folder.",
         L"«C:\\windows\\win.ini» — это файл, а не папка."},
        {L"C:\\", L"Vidlark cannot be installed into the root of a drive (C:\\). Choose a folder on it, such as C:\\Vidlark.",
         L"Vidlark нельзя установить в корень диска (C:\\). Выберите папку на этом диске, например C:\\Vidlark."},
        {foreign,
         L"The folder already holds \"Vidlark.exe\", a file that Vidlark did not install. Choose another folder or move "
         L"that file away.",
         L"В папке уже есть файл «Vidlark.exe», который Vidlark не устанавливал. Выберите другую папку или уберите из "
         L"неё этот файл."},
        {other,
         L"The folder already holds \".vidlark-install.json\", a file that Vidlark did not install. Choose another "
         L"folder or move that file away.",
         L"В папке уже есть файл «.vidlark-install.json», который Vidlark не устанавливал. Выберите другую папку или "
         L"уберите из неё этот файл."},
        // Named as typed: the system would turn it into the device "\\.\CON".
        {L"C:\\Apps\\CON", L"\"CON\" is a name that Windows reserves for a device. Choose another name for the folder.",
         L"Имя «CON» Windows резервирует для устройства. Выберите для папки другое имя."},
    };
    // The second language meets the same planted folders as the first, so it also depends on the
    // first pass having left them alone.
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const HWND window = StartWizard(L"");
        ASSERT_NE(window, nullptr);
        // Each row checks the keyboard focus, so the wizard is brought to the front before the
        // first one.
        ASSERT_TRUE(BringToFront(window));
        ChooseLanguage(window, *texts);
        // All rows go through one window without a restart: each refusal must leave the page fit
        // for the next attempt.
        for (const Row& row : rows) {
            SCOPED_TRACE(Narrow(row.typed));
            TypeFolder(window, row.typed);
            Click(Control(window, PrimaryButtonId));
            // `texts` points at one of the two globals, so comparing addresses is enough to pick
            // the language.
            ExpectRefused(window, *texts, row.typed, texts == &English ? row.english : row.russian);
        }
        // The page says it plainly; the log keeps what was found.
        const std::vector<std::string> logged = SetupLogLines(setup.id);
        for (const Row& row : rows) {
            // The log line begins with the same English words in both passes, for example: The
            // folder "Q:\Apps\Vidlark" was refused: and then the reason, which is not compared.
            // The typed text is converted to UTF-8 to match the log's bytes.
            const std::string refused = "The folder \"" + Utf8(row.typed) + "\" was refused: ";
            EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                                    [&](const std::string& line) { return line.starts_with(refused); }))
                << "no line in the setup log for " << Narrow(row.typed);
        }
        EXPECT_EQ(ReadFileBytes(foreign + L"\\Vidlark.exe"), "the user's own file");
        EXPECT_EQ(ReadFileBytes(other + L"\\.vidlark-install.json"), otherRecord);
        // The exact list proves that nothing was added next to the foreign record; the line below
        // proves that no record was left in the other refused folder.
        EXPECT_EQ(FilesBelow(other), std::vector<std::wstring>{L".vidlark-install.json"});
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(foreign) / L".vidlark-install.json"));

        // The language is part of the name, so the second pass installs into a folder of its own
        // and not over the first pass's installation.
        const std::wstring corrected = InstallFolder(std::wstring(L"Corrected ") + texts->name);
        TypeFolder(window, corrected);
        Click(Control(window, PrimaryButtonId));
        // The button for the extension folder stands for the finish page. A whole installation
        // runs before it appears, hence the limit of three minutes.
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
            << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
        EXPECT_TRUE(std::filesystem::exists(corrected + L"\\Vidlark.exe"));
        EXPECT_FALSE(IsShown(Control(window, FolderMessageId))) << "the refusal outlived the page";
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

// The test build reports 64 KB free on every volume: the page refuses the
// folder with the run's own sentence, in the page's language.
TEST_F(WizardFolder, AFolderOnAVolumeWithTooLittleSpaceIsRefusedOnThePage)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        // The second argument replaces the usual setup program with the build that reports the
        // full volume.
        const HWND window = StartWizard(L"", VIDLARK_TEST_FULL_VOLUME_SETUP_EXE);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(BringToFront(window));
        ChooseLanguage(window, *texts);
        const std::wstring folder = InstallFolder(std::wstring(L"Full ") + texts->name);
        // The sentence is checked in two halves around the amount of space needed, which depends
        // on what is installed and is left open. The free amount is fixed, and is written 64.0 KB
        // in English but 64,0 КБ with a decimal comma in Russian.
        const std::wstring before = texts == &English
                                        ? L"There is not enough free space on the drive of " + folder + L": Vidlark needs "
                                        : L"На диске папки " + folder + L" недостаточно места: Vidlark нужно ";
        const std::wstring after = texts == &English
                                       ? L", and 64.0 KB is free. Free up space or choose another folder."
                                       : L", а свободно 64,0 КБ. Освободите место или выберите другую папку.";
        TypeFolder(window, folder);
        Click(Control(window, PrimaryButtonId));
        const HWND refusal = Control(window, FolderMessageId);
        EXPECT_TRUE(WaitUntil(
            [&] {
                // The text is read once per poll, so both halves are judged on the same sentence
                // even if the label changes meanwhile.
                const std::wstring shown = TextOf(refusal);
                return IsShown(refusal) && shown.starts_with(before) && shown.ends_with(after);
            },
            10000))
            << "the message reads \"" << Narrow(TextOf(refusal)) << "\"";
        EXPECT_FALSE(IsShown(Control(window, ProgressBarId))) << "a run started";
        // The refusal has to come before anything is written: not even the empty folder may
        // appear.
        EXPECT_FALSE(std::filesystem::exists(folder));
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

// A run that fails at the copy: a file named like a folder of the payload
// sits in the installation folder, which no check before the run looks at.
TEST_F(WizardFolder, BackAfterAFailedRunReturnsToTheOptionsPageWithTheFolderAndTheChoices)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const std::wstring failing = InstallFolder(std::wstring(L"Failing ") + texts->name);
        // A plain file takes the name `extension`, so the folder of that name cannot be created
        // and the copy fails. The folder is given on the command line this time, which is also
        // what the box must show again after Back.
        WriteFileBytes(std::filesystem::path(failing) / L"extension", "in the way of the extension folder");
        const HWND window = StartWizard(DirArgument(failing));
        ASSERT_NE(window, nullptr);
        ChooseLanguage(window, *texts);
        // One click unticks the desktop shortcut, which starts ticked. The start menu box is left
        // alone, so after Back the two must differ: a page that reset its choices would show both
        // ticked.
        Click(Control(window, DesktopShortcutCheckId));
        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitForRun(window));
        const HWND back = Control(window, BackButtonId);
        // Retry and Back stand side by side: Retry ends at 92 + 170 = 262, 8 pixels before Back at
        // 270.
        ExpectControls(window, {
                                   {PrimaryButtonId, L"Button", texts->retry, true, true, {92, 136, 170, 40}},
                                   {BackButtonId, L"Button", texts->back, true, true, {270, 136, 110, 40},
                                    WS_TABSTOP | BS_OWNERDRAW},
                                   {SecondaryButtonId, L"Button", texts->closeText, true, true, {426, 216, 110, 40}},
                               });
        Click(back);
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000)) << "no options page";
        // The controls that must be hidden again are listed too: the progress bar and Back carry
        // false as their first flag.
        ExpectControls(window, {
                                   {StatusLabelId, L"Static", texts->installationFolder, true, true, {24, 22, 512, 66}},
                                   {FolderEditId, L"Edit", failing, true, true, {24, 56, 398, 30}},
                                   {BrowseButtonId, L"Button", texts->browse, true, true, {430, 56, 106, 30}},
                                   {DesktopShortcutCheckId, L"Button", texts->desktopShortcut, true, true,
                                    {24, 108, 512, 28}},
                                   {StartMenuShortcutCheckId, L"Button", texts->startMenuShortcut, true, true,
                                    {24, 144, 512, 28}},
                                   {ProgressBarId, L"msctls_progress32", L"", false, true, {24, 190, 512, 8}},
                                   {PrimaryButtonId, L"Button", texts->install, true, true, {220, 216, 190, 40}},
                                   {SecondaryButtonId, L"Button", texts->closeText, true, true, {426, 216, 110, 40}},
                                   {BackButtonId, L"Button", texts->back, false, true, {270, 136, 110, 40}},
                               });
        // The client area must have its designed size again, whatever height the failure message
        // took before.
        EXPECT_EQ(ClientSize(window).cx, 560);
        EXPECT_EQ(ClientSize(window).cy, 280);
        EXPECT_FALSE(IsChecked(Control(window, DesktopShortcutCheckId))) << "the choice was reset";
        EXPECT_TRUE(IsChecked(Control(window, StartMenuShortcutCheckId)));

        const std::wstring changed = InstallFolder(std::wstring(L"Changed ") + texts->name);
        // Installing into a different folder shows that the page uses the box as it is now and not
        // the folder of the failed run. That folder still holds the file in the way, so a run into
        // it would fail again.
        TypeFolder(window, changed);
        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
            << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
        EXPECT_NE(FindChild(window, L"Edit", changed + L"\\extension"), nullptr) << "the finish page names another folder";
        EXPECT_TRUE(std::filesystem::exists(changed + L"\\Vidlark.exe"));
        // The choice must reach the run as well as the page: the box unticked before the failure
        // still counts for this second run.
        EXPECT_FALSE(std::filesystem::exists(DesktopLink(L"Vidlark.lnk"))) << "the unticked desktop shortcut was made";
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

// The dialog is confirmed with "OK" as it opened, without a step through
// its tree: what it hands back is the folder it started at, whose row it
// shows selected. The first row is
// the process's first dialog on folders made just before, the case where
// Wine's dialog loses a start given as a selection alone.
TEST_F(WizardFolder, BrowseOpensAtTheFolderInTheBoxOrItsNearestExistingParent)
{
    // Only Existing is created. For Browse\Missing\Vidlark neither of the last two folders exists,
    // so the search upwards has to stop at Browse.
    std::filesystem::create_directories(temp / L"Browse\\Existing");
    struct Case {
        std::wstring typed;
        std::wstring start;
        const wchar_t* picture;
    };
    const Case cases[] = {
        {temp / L"Browse\\Existing", temp / L"Browse\\Existing", L"folder-dialog-existing"},
        {temp / L"Browse\\Missing\\Vidlark", temp / L"Browse", L"folder-dialog-parent"},
    };
    const HWND window = StartWizard(L"");
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    for (const auto& [typed, start, picture] : cases) {
        SCOPED_TRACE(Narrow(typed));
        TypeFolder(window, typed);
        // The dialog is modal: the wizard stays inside the click's handler until it closes, so a
        // click that waited for its answer would block the test here.
        ClickWithoutWaiting(Control(window, BrowseButtonId));
        const HWND dialog = WaitForDialog(setup.id, WindowWaitMs);
        ASSERT_NE(dialog, nullptr) << "no folder dialog";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), window) << "the dialog is not the wizard's";
        // The dialog shows before it has taken the start it was given: "OK"
        // pressed at once would hand back its own first folder.
        const std::wstring leaf = std::filesystem::path(start).filename().wstring();
        // A tree row shows only a folder's own name, so the last part of the path is compared:
        // Existing in the first case, Browse in the second. The full path is checked at the end,
        // through the box.
        EXPECT_TRUE(WaitUntil([&] { return _wcsicmp(SelectedTreeItemText(dialog).c_str(), leaf.c_str()) == 0; },
                              WindowWaitMs))
            << "the dialog selected \"" << Narrow(SelectedTreeItemText(dialog)) << "\"";
        // The selected folder's highlighted row is on screen, not scrolled
        // away below the tree's visible rows.
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        // Declared outside the lambda so that the picture which passed the check is the one saved
        // below. More than 300 pixels of the exact highlight colour, about a patch of 20 by 15,
        // are asked for, so a few stray ones do not count as a row.
        Picture shown;
        const auto highlighted = [&] {
            shown = CaptureClient(dialog);
            return CountColour(shown, {0, 0, shown.width, shown.height},
                               {GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)}) > 300;
        };
        EXPECT_TRUE(WaitUntil(highlighted, 10000)) << "no selected row in view";
        SaveScreenshot(shown, picture);
        // WM_COMMAND with IDOK is what a press of the "OK" button sends. It is posted, not sent,
        // so the test does not wait inside the dialog's closing.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000)) << "the dialog stayed";
        EXPECT_EQ(_wcsicmp(TextOf(Control(window, FolderEditId)).c_str(), start.c_str()), 0)
            << "opened at " << Narrow(TextOf(Control(window, FolderEditId)));
    }
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

// Another window takes the activation and gives it back: the control that
// had the focus has it again, so the keys go on where they were.
TEST_F(WizardFolder, AnActivationRoundTripKeepsTheFocusedControl)
{
    const HWND window = StartWizard(L"");
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    // The rival window belongs to the test's own thread, which is also the thread that must
    // destroy it at the end.
    const HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                       200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    for (const int id : {BrowseButtonId, DesktopShortcutCheckId, FolderEditId}) {
        SCOPED_TRACE("control " + std::to_string(id));
        ASSERT_TRUE(BringToFront(window));
        const HWND control = Control(window, id);
        // The options page has six controls to stop at: the box, Browse, two check boxes and two
        // buttons. Six presses therefore make a full round, enough to reach any of them from
        // wherever the focus is, even when it has to wrap past the last button.
        for (int step = 0; step < 6 && FocusedControl(window) != control; ++step) {
            PressKey(VK_TAB);
        }
        // The round trip proves nothing unless the focus starts on the intended control, so the
        // test stops here if it does not.
        ASSERT_EQ(FocusedControl(window), control) << "Tab did not reach the control";
        ASSERT_TRUE(BringToFront(other));
        ASSERT_TRUE(BringToFront(window));
        // The focus is polled because it may come back a moment after the activation does.
        EXPECT_TRUE(WaitUntil([&] { return FocusedControl(window) == control; }, 5000))
            << "the focus is on " << Narrow(ClassOf(FocusedControl(window))) << " \""
            << Narrow(TextOf(FocusedControl(window))) << "\"";
    }
    DestroyWindow(other);
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

}  // namespace
}  // namespace vidlark::test

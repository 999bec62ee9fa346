/*
 * Supports tests that operate the setup wizard through its windows: the expected texts in two
 * languages, steps that start the wizard and move through its pages, a table-driven check of
 * controls, and the clean-up. StartWizard keeps the process in `setup`, and TearDown ends it if it
 * is still running. A test should take its target from InstallFolder or DefaultInstallFolder
 * before it installs, because TearDown visits only the folders noted there.
 */
#include "ui/wizard_fixture.h"

#include "base/folder_removal.h"
#include "base/product_facts.h"
#include "support/prerequisite_rig.h"

namespace vidlark::test {

// Written out here, not taken from the program's own table, so that a wrong
// text in the program fails the wizard tests instead of being compared with
// itself. Named fields: a field added or moved cannot shift every text.
const WizardTexts English{
    .name = L"en",
    .listIndex = 0,
    .languageTitle = L"Select language",
    .installerLanguage = L"Installer language",
    .continueText = L"Continue",
    .closeText = L"Close",
    .installationFolder = L"Installation folder",
    .browse = L"Browse...",
    .desktopShortcut = L"Desktop shortcut",
    .startMenuShortcut = L"Start menu shortcut",
    .install = L"Install",
    .repair = L"Repair",
    .uninstall = L"Uninstall",
    .preparing = L"Preparing setup...",
    .retry = L"Retry",
    .finish = L"Finish",
    .done = L"Done.",
    .openExtensionFolder = L"Open extension folder",
    .launch = L"Launch Vidlark",
    .launchFailed = L"Vidlark could not be started.",
    .instructions =
        L"Vidlark extension for Google Chrome\r\n"
        L"\r\n"
        L"Open chrome://extensions and enable Developer mode.\r\n"
        L"\r\n"
        L"First installation:\r\n"
        L"Click Load unpacked and select the extension folder below.\r\n"
        L"\r\n"
        L"Already installed? The extension needs to be reloaded too:\r\n"
        L"Click the circular Reload arrow on the Vidlark card.\r\n"
        L"Then refresh any open video pages.",
    .downloadingRuntime = L"Downloading .NET Desktop Runtime 10 (",
    .runtimeFailed = L".NET Desktop Runtime 10 could not be downloaded or installed. Check your internet connection and retry setup. ",
    .waitingForOtherRun = L"Waiting for another Vidlark setup to finish...",
    .back = L"Back",
};

// The initializers must stay in the order of the struct's fields, and a field left out would be a
// null pointer. `finish` and `done` differ only in the full stop, so comparisons have to be exact.
// `downloadingRuntime` and `runtimeFailed` are only the beginnings of longer texts.
const WizardTexts Russian{
    .name = L"ru",
    .listIndex = 1,
    .languageTitle = L"Выбор языка",
    .installerLanguage = L"Язык установщика",
    .continueText = L"Продолжить",
    .closeText = L"Закрыть",
    .installationFolder = L"Папка установки",
    .browse = L"Обзор...",
    .desktopShortcut = L"Ярлык на рабочем столе",
    .startMenuShortcut = L"Ярлык в меню Пуск",
    .install = L"Установить",
    .repair = L"Восстановить",
    .uninstall = L"Удалить",
    .preparing = L"Подготовка установки...",
    .retry = L"Повторить",
    .finish = L"Готово",
    .done = L"Готово.",
    .openExtensionFolder = L"Открыть папку расширения",
    .launch = L"Запустить Vidlark",
    .launchFailed = L"Не удалось запустить Vidlark.",
    .instructions =
        L"Расширение Vidlark для Google Chrome\r\n"
        L"\r\n"
        L"Откройте chrome://extensions и включите «Режим разработчика».\r\n"
        L"\r\n"
        L"Первая установка:\r\n"
        L"Нажмите «Загрузить распакованное расширение»\r\n"
        L"и выберите папку extension, указанную ниже.\r\n"
        L"\r\n"
        L"Расширение уже установлено? Его тоже нужно обновить:\r\n"
        L"Нажмите значок круглой стрелки «Перезагрузить» на карточке\r\n"
        L"Vidlark. Затем обновите открытые страницы с видео.",
    .downloadingRuntime = L"Скачиваю .NET Desktop Runtime 10 (",
    .runtimeFailed = L"Не удалось скачать или установить .NET Desktop Runtime 10. Проверьте интернет и повторите установку. ",
    .waitingForOtherRun = L"Жду, пока закончится другая установка Vidlark...",
    .back = L"Назад",
};

// The order matters: first the wizard is stopped, then the applications started from each folder,
// because Windows does not delete the file of a running program. Only then are the installations
// removed, and the base class cleans up last.
void WizardTest::TearDown()
{
    // A zero wait only asks whether the process has already ended. A test that started no wizard
    // skips this block.
    if (setup.process && !WaitForExit(setup, 0).has_value()) {
        TerminateProcess(setup.process.Get(), 255);
        WaitForExit(setup, 10000);
    }
    for (const std::wstring& folder : folders_) {
        // Several copies may run from one folder, so the search is repeated until it finds none.
        for (ChildProcess application = FindApplication(folder); application.process;
             application = FindApplication(folder)) {
            TerminateProcess(application.process.Get(), 0);
            WaitForExit(application, 5000);
        }
        // A folder without this file is passed over, so a test may name a folder and never install
        // into it.
        if (std::filesystem::exists(folder + L"\\.vidlark-install.json")) {
            EXPECT_TRUE(Uninstall(folder));
        }
    }
    // This folder lies in the user's local application data, not under `temp`, so it is removed
    // here, after the uninstallation. The flag is already set, so the call only returns the path
    // and adds nothing to `folders_`.
    if (removeDefaultFolder_) {
        RemoveFolderTree(DefaultInstallFolder());
    }
    InstallationTest::TearDown();
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the test goes on and may receive a null window.
HWND WizardTest::StartWizard(const std::wstring& arguments, const std::wstring& program)
{
    setup = StartProgram(program, arguments);
    EXPECT_TRUE(setup.process) << "could not start " << Narrow(program);
    const HWND window = WaitForSetupWindow(setup.id);
    EXPECT_NE(window, nullptr) << "no setup window; is DISPLAY set for the tests?";
    return window;
}

// Removes the installer file from what the test server serves, so call it before the wizard starts
// its download. Calling it twice does no harm: removing a file that is not there is not an error.
std::wstring WizardTest::RuntimeFailingProgram()
{
    std::filesystem::remove(ServedFile(RuntimeInstallerFileName));
    return VIDLARK_TEST_LOCAL_SETUP_EXE;
}

void WizardTest::ChooseLanguage(HWND window, const WizardTexts& texts)
{
    ClickListItem(Control(window, LanguageListId), texts.listIndex);
    // The window's title changes with the language, so it shows that the selection was handled
    // before the primary button is pressed. If the language was already chosen, the wait ends at
    // once.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(window) == texts.languageTitle; }, 5000)) << "language not chosen";
    Click(Control(window, PrimaryButtonId));
    EXPECT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000)) << "no options page";
}

// True means only that the run ended: a failed run that offers a retry counts as well, so the test
// must check the outcome itself.
bool WizardTest::WaitForRun(HWND window)
{
    return WaitForRunEnd(window, 180000);
}

// Only notes the path for TearDown and returns it; nothing is created on disk.
std::wstring WizardTest::InstallFolder(const std::wstring& name)
{
    folders_.push_back(temp / name);
    return folders_.back();
}

// A missing control ends the whole check, because ASSERT returns from the function; later rows are
// then not examined. Other mismatches are reported and the loop goes on.
void ExpectControls(HWND window, const std::vector<ExpectedControl>& controls)
{
    for (const ExpectedControl& expected : controls) {
        SCOPED_TRACE("control " + std::to_string(expected.id) + " (" + Narrow(expected.text) + ")");
        const HWND control = Control(window, expected.id);
        // "Absent" is met by a control that does not exist or by one that is hidden; the other
        // fields of the row are not looked at.
        if (expected.className == nullptr) {
            EXPECT_TRUE(control == nullptr || !IsShown(control)) << "shown though it must not be there";
            continue;
        }
        ASSERT_NE(control, nullptr) << "missing";
        // Windows treats class names without regard to case, so "Button" and "BUTTON" must compare
        // equal.
        EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), expected.className), 0) << Narrow(ClassOf(control));
        EXPECT_EQ(TextOf(control), expected.text) << Narrow(TextOf(control));
        EXPECT_EQ(IsShown(control), expected.shown);
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, expected.enabled);
        EXPECT_EQ(PlacementOf(control), expected.placement) << Describe(PlacementOf(control));
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        // Further bits in the actual style are allowed: expecting 0x3 accepts 0x50010003. The
        // default of 0 accepts every style.
        EXPECT_EQ(style & expected.style, expected.style) << std::hex << "style " << style;
    }
}

RECT WindowBounds(HWND window)
{
    RECT bounds{};
    GetWindowRect(window, &bounds);
    return bounds;
}

// Calling this also commits TearDown to deleting the folder. The flag keeps the path from being
// listed twice when a test asks for it again.
std::wstring WizardTest::DefaultInstallFolder()
{
    const std::wstring folder = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Vidlark";
    if (!removeDefaultFolder_) {
        removeDefaultFolder_ = true;
        folders_.push_back(folder);
    }
    return folder;
}

// A width of 0 is how CaptureClient reports failure; the assertion then returns before a file is
// written. A picture with the same name is replaced.
void SaveScreenshot(const Picture& picture, const std::wstring& name)
{
    ASSERT_GT(picture.width, 0) << "nothing captured for " << Narrow(name);
    SavePng(picture, std::filesystem::path(VIDLARK_TEST_SCREENSHOT_DIR) / (name + L".png"));
}

}  // namespace vidlark::test

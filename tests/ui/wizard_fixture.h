#pragma once

#include "blackbox/installation_fixture.h"
#include "ui/window_driver.h"
#include "ui/window_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace vidlark::test {

// Texts of one language of the wizard.
struct WizardTexts {
    const wchar_t* name;  // for test output and picture names: "en", "ru"
    int listIndex;
    const wchar_t* languageTitle;
    const wchar_t* installerLanguage;
    const wchar_t* continueText;
    const wchar_t* closeText;
    const wchar_t* installationFolder;
    const wchar_t* browse;
    const wchar_t* desktopShortcut;
    const wchar_t* startMenuShortcut;
    const wchar_t* install;
    const wchar_t* repair;
    const wchar_t* uninstall;
    const wchar_t* preparing;
    const wchar_t* retry;
    const wchar_t* finish;
    const wchar_t* done;
    const wchar_t* openExtensionFolder;
    const wchar_t* launch;
    const wchar_t* launchFailed;
    const wchar_t* instructions;
    const wchar_t* downloadingRuntime;  // start of the runtime step's attempt text
    const wchar_t* runtimeFailed;       // start of the runtime step's final failure text
    const wchar_t* waitingForOtherRun;
    const wchar_t* back;
};

extern const WizardTexts English;
extern const WizardTexts Russian;

// The setup program started in window mode with both runtimes registered,
// so that a run goes straight to the installation; every installation the
// test makes is removed afterwards.
class WizardTest : public InstallationTest {
protected:
    void TearDown() override;

    // Starts the program and waits for its window; the test fails without one.
    HWND StartWizard(const std::wstring& arguments, const std::wstring& program = VIDLARK_TEST_SETUP_EXE);

    // The setup program whose runtime download fails: its download address
    // is the local test server, which is made to answer 404. Three attempts
    // with pauses of one and two seconds, then a failed run; with
    // --force-runtime it runs even though the runtime is registered.
    static std::wstring RuntimeFailingProgram();

    // From the language page to the options page in the given language.
    static void ChooseLanguage(HWND window, const WizardTexts& texts);

    // Waits for the run started from the options page to end; false on a
    // time-out.
    static bool WaitForRun(HWND window);

    // The folder a test installs into; uninstalled after the test.
    std::wstring InstallFolder(const std::wstring& name = L"Vidlark");
    // The folder a run without --dir installs into; uninstalled and removed
    // after the test.
    std::wstring DefaultInstallFolder();

    ChildProcess setup;

private:
    std::vector<std::wstring> folders_;
    bool removeDefaultFolder_ = false;
};

// What one control of a page must be; a null class means "absent".
struct ExpectedControl {
    int id;
    const wchar_t* className;
    std::wstring text;
    bool shown;
    bool enabled;
    Placement placement;
    LONG style = 0;  // bits that must be set
};

// Checks every control of the table, naming the control in each failure.
void ExpectControls(HWND window, const std::vector<ExpectedControl>& controls);

// The outer window rectangle.
RECT WindowBounds(HWND window);


// Saves the picture as <build>/screenshots/<name>.png.
void SaveScreenshot(const Picture& picture, const std::wstring& name);

}  // namespace vidlark::test

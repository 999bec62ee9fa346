#include "installation_fixture.h"

#include "support/planted_dlls.h"

namespace vidlark::test {
namespace {

using PlantedDll = InstallationTest;

// Setup started from a Downloads folder holding planted copies of every system
// DLL it uses: each mode runs as it should and loads none of them.
TEST_F(PlantedDll, NoneIsLoadedFromTheSetupProgramsFolder)
{
    PlantedDllFolder downloads(VIDLARK_TEST_SETUP_EXE, L"VidlarkSetup (1).exe");
    const std::filesystem::path installFolder = temp.Path() / L"Vidlark";

    for (const std::wstring& arguments : {std::wstring(L"--test-core-extract"), L"--silent " + DirArgument(installFolder)}) {
        EXPECT_EQ(RunSetup(arguments, downloads.Program()), 0u) << Utf8(arguments) << ": " << ErrorLogMessage();
        EXPECT_EQ(downloads.LoadedDlls(), std::vector<std::wstring>{}) << Utf8(arguments);
    }
    EXPECT_TRUE(std::filesystem::exists(installFolder / L"Vidlark.exe"));
    EXPECT_TRUE(Uninstall(installFolder));

    // The window brings in its own DLLs (common controls, themes, the window
    // manager's title bar, drawing): none of them from here either.
    ChildProcess windowed = StartProgram(downloads.Program(), L"");
    const HWND window = WaitForWizard(windowed.id, 30000);
    ASSERT_NE(window, nullptr) << "no setup window; is DISPLAY set for the tests?";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(windowed, 30000), 0u);
    EXPECT_EQ(downloads.LoadedDlls(), std::vector<std::wstring>{}) << "window";
}

}  // namespace
}  // namespace vidlark::test

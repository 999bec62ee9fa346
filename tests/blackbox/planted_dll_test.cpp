#include "setup_fixture.h"

#include "install/registry_access.h"
#include "support/registry_guard.h"

#include <vector>

namespace vidlark::test {
namespace {

// The system DLLs that the setup program delay-loads, from the build.
std::vector<std::wstring> DelayLoadedDllNames()
{
    std::vector<std::wstring> names;
    std::wstring_view list = VIDLARK_TEST_DELAY_LOADED_DLLS;
    while (!list.empty()) {
        const size_t comma = list.find(L',');
        names.emplace_back(list.substr(0, comma));
        list = comma == std::wstring_view::npos ? std::wstring_view{} : list.substr(comma + 1);
    }
    return names;
}

using PlantedDll = SetupProgram;

// A copy of the setup program in a folder that also holds a DLL named like
// each system DLL it delay-loads, as in a Downloads folder where someone has
// planted them. Wine is told to prefer such DLLs to its own for this program,
// as Windows would load them from the program's folder.
TEST_F(PlantedDll, NoneIsLoadedFromTheSetupProgramsFolder)
{
    const std::vector<std::wstring> names = DelayLoadedDllNames();
    ASSERT_FALSE(names.empty());

    TempFolder downloads;
    const std::wstring setupName = L"VidlarkSetup (1).exe";
    const std::wstring setup = downloads / setupName;
    ASSERT_TRUE(CopyFileW(VIDLARK_TEST_SETUP_EXE, setup.c_str(), /* bFailIfExists */ TRUE));
    const std::wstring overridesKey = L"Software\\Wine\\AppDefaults\\" + setupName + L"\\DllOverrides";
    RegistryKeyGuard overrides(L"Software\\Wine\\AppDefaults\\" + setupName);
    for (const std::wstring& name : names) {
        ASSERT_TRUE(CopyFileW(VIDLARK_TEST_PLANTED_DLL, (downloads / (name + L".dll")).c_str(), TRUE)) << name;
        WriteRegistryString(overridesKey, name.c_str(), L"native,builtin");
    }

    for (const wchar_t* arguments : {L"--test-core-extract"}) {
        EXPECT_EQ(RunProgram(setup, arguments), 0u) << arguments;
        for (const std::wstring& name : names) {
            EXPECT_FALSE(std::filesystem::exists(downloads / (name + L".dll.loaded"))) << arguments << L": " << name;
        }
    }

    // The window brings in its own DLLs (common controls, themes, the window
    // manager's title bar, drawing): none of them from here either.
    ChildProcess windowed = StartProgram(setup, L"");
    const HWND window = WaitForWizard(windowed.id, 30000);
    ASSERT_NE(window, nullptr) << "no setup window; is DISPLAY set for the tests?";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(windowed, 30000), 0u);
    for (const std::wstring& name : names) {
        EXPECT_FALSE(std::filesystem::exists(downloads / (name + L".dll.loaded"))) << L"window: " << name;
    }
}

}  // namespace
}  // namespace vidlark::test

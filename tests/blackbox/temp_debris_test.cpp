#include "installation_fixture.h"

#include "base/unique_handle.h"
#include "payload/folder_removal.h"

namespace vidlark::test {
namespace {

using SetupFolders = InstallationTest;

constexpr DWORD RunTimeoutMs = 120000;

std::filesystem::path InTemp(const std::wstring& name)
{
    return std::filesystem::temp_directory_path() / name;
}

TEST_F(SetupFolders, ARunRemovesOnlyEndedRunsFoldersThatHoldNothingButSetupFiles)
{
    // No process has these ids: Wine's are small multiples of four.
    const struct {
        std::wstring name;
        std::vector<std::wstring> files;
        bool removed;
    } cases[] = {
        {L"VidlarkSetup-4000000000", {L"app\\Vidlark.exe"}, true},           // a killed install
        {L"VidlarkSetup-4000000004", {L"VidlarkSetup-uninstall.exe"}, true},  // an uninstall's copy
        {L"VidlarkSetup-4000000008",
         {L"MicrosoftEdgeWebview2Setup.exe", L"windowsdesktop-runtime-10.0.12-win-x64.exe", L"app\\extension\\manifest.json"},
         true},
        {L"VidlarkSetup-4000000012", {}, true},
        {L"VidlarkSetup-4000000016", {L"VidlarkSetup-uninstall.exe", L"notes.txt"}, false},
        {L"VidlarkSetup-4000000020", {L"app\\notes.txt"}, false},
        {L"VidlarkSetup-4000000024", {L"uninstall\\VidlarkSetup-uninstall.exe"}, false},
        // A run that still goes on: this test program.
        {L"VidlarkSetup-" + std::to_wstring(GetCurrentProcessId()), {L"VidlarkSetup-uninstall.exe"}, false},
        // Not a name that a run makes.
        {L"VidlarkSetup-0400000028", {L"VidlarkSetup-uninstall.exe"}, false},
    };
    const ScopeExit removeAll([&] {
        for (const auto& test : cases) {
            RemoveFolderTree(InTemp(test.name).wstring());
        }
    });
    for (const auto& test : cases) {
        std::filesystem::create_directories(InTemp(test.name));
        for (const std::wstring& file : test.files) {
            WriteFileBytes(InTemp(test.name) / file, "x");
        }
    }

    ASSERT_EQ(RunSetup(L"--test-core-extract"), 0u) << ErrorLogMessage();
    for (const auto& test : cases) {
        EXPECT_EQ(!std::filesystem::exists(InTemp(test.name)), test.removed) << Utf8(test.name);
    }
}

TEST_F(SetupFolders, TheUninstallersCopyStaysUntilTheNextRun)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --uninstall " + DirArgument(folder));
    const DWORD firstProcess = setup.id;
    ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 0u) << ErrorLogMessage();
    if (ChildProcess copy = FindUninstallerCopy(firstProcess); copy.process) {
        ASSERT_EQ(WaitForExit(copy, RunTimeoutMs), 0u);
    }
    EXPECT_TRUE(std::filesystem::exists(JobFolder(firstProcess) / L"VidlarkSetup-uninstall.exe"));

    ASSERT_EQ(RunSetup(L"--test-core-extract"), 0u) << ErrorLogMessage();
    EXPECT_FALSE(std::filesystem::exists(JobFolder(firstProcess)));
}

}  // namespace
}  // namespace vidlark::test

/*
 * Checks what setup runs leave in the temporary folder and what later runs clear away. A run
 * deletes folders of earlier runs, but only when the name, the mark, the contents and the ended
 * process all say that a run made them. The uninstaller's copy depends on this, since its folder
 * stays until another run comes by. The last test puts the temporary folder behind a link, where a
 * run still has to work and clean up after itself.
 */
#include "installation_fixture.h"

#include "base/folder_removal.h"
#include "base/unique_handle.h"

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
    // No process has these ids: Wine's are small multiples of four. Every
    // folder a run makes carries its mark.
    const std::wstring mark = L"VidlarkSetup.run";
    // Each case is a folder to create, the files to put in it and whether the run should remove
    // it. One file that setup does not know, or a known one in the wrong subfolder, is enough to
    // keep the whole folder. The ids fit in 32 bits, so only the leading zero and the suffix -0
    // make a name invalid.
    const struct {
        std::wstring name;
        std::vector<std::wstring> files;
        bool removed;
    } cases[] = {
        {L"VidlarkSetup-4000000000", {mark, L"app\\Vidlark.exe"}, true},           // a killed install
        {L"VidlarkSetup-4000000004", {mark, L"VidlarkSetup-uninstall.exe"}, true},  // an uninstall's copy
        {L"VidlarkSetup-4000000008",
         {mark, L"MicrosoftEdgeWebview2Setup.exe", L"windowsdesktop-runtime-10.0.12-win-x64.exe",
          L"app\\extension\\manifest.json"},
         true},
        {L"VidlarkSetup-4000000012", {mark}, true},
        // A run that found its first name taken.
        {L"VidlarkSetup-4000000032-1", {mark, L"VidlarkSetup-uninstall.exe"}, true},
        {L"VidlarkSetup-4000000016", {mark, L"VidlarkSetup-uninstall.exe", L"notes.txt"}, false},
        {L"VidlarkSetup-4000000020", {mark, L"app\\notes.txt"}, false},
        {L"VidlarkSetup-4000000024", {mark, L"uninstall\\VidlarkSetup-uninstall.exe"}, false},
        // A run that still goes on: this test program.
        {L"VidlarkSetup-" + std::to_wstring(GetCurrentProcessId()), {mark, L"VidlarkSetup-uninstall.exe"}, false},
        // Not a name that a run makes.
        {L"VidlarkSetup-0400000028", {mark, L"VidlarkSetup-uninstall.exe"}, false},
        {L"VidlarkSetup-4000000036-0", {mark}, false},
        // A user's folders that only have a run's name: no mark.
        {L"VidlarkSetup-4000000040", {}, false},
        {L"VidlarkSetup-4000000044", {L"VidlarkSetup-uninstall.exe"}, false},
        {L"VidlarkSetup-4000000048", {L"app\\Vidlark.exe"}, false},
    };
    // Registered before the first folder is made, so that an early exit cleans up as well,
    // including the folders that the run must leave alone.
    const ScopeExit removeAll([&] {
        for (const auto& test : cases) {
            RemoveFolderTree(InTemp(test.name).wstring());
        }
    });
    for (const auto& test : cases) {
        // Created separately because one case has no files, and its empty folder must exist too.
        std::filesystem::create_directories(InTemp(test.name));
        for (const std::wstring& file : test.files) {
            // One byte will do: the files are told by name and place, not by content.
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
    // The copy may outlive the first process. The next run must find it ended, or its folder would
    // count as still in use.
    if (ChildProcess copy = FindUninstallerCopy(firstProcess); copy.process) {
        ASSERT_EQ(WaitForExit(copy, RunTimeoutMs), 0u);
    }
    // Windows does not let a running program's file be deleted, so the copy cannot clear away its
    // own folder.
    EXPECT_TRUE(std::filesystem::exists(JobFolder(firstProcess) / L"VidlarkSetup-uninstall.exe"));

    ASSERT_EQ(RunSetup(L"--test-core-extract"), 0u) << ErrorLogMessage();
    EXPECT_FALSE(std::filesystem::exists(JobFolder(firstProcess)));
}

TEST_F(SetupFolders, AnInstallWorksWithTheTemporaryFolderBehindAFolderLink)
{
    // Made on the host (install_link_fixture.cmake): linked-temp -> real-temp,
    // as users move TEMP to another drive.
    const std::wstring linkedTemp = L"C:\\vidlark-install-links\\linked-temp";
    const DWORD attributes = GetFileAttributesW(linkedTemp.c_str());
    // This must come before the flag test: INVALID_FILE_ATTRIBUTES has all bits set and would pass
    // for a link.
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "run through ctest, which makes the link fixture";
    ASSERT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    const std::wstring folder = temp / L"Vidlark";
    {
        const TemporaryFolderOverride override(linkedTemp);
        ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(folder));
        ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 0u) << ReadFileBytes(linkedTemp + L"\\Vidlark-bootstrapper-error.log");
        // The run's own folder is looked for through the link, where this run had its temporary
        // folder.
        EXPECT_FALSE(std::filesystem::exists(linkedTemp + L"\\VidlarkSetup-" + std::to_wstring(setup.id)));
    }
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    ASSERT_TRUE(Uninstall(folder));
}

}  // namespace
}  // namespace vidlark::test

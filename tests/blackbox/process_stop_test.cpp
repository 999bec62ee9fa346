#include "installation_fixture.h"

namespace vidlark::test {
namespace {

using RunningApplication = InstallationTest;

// The stand-in application started without arguments shows its notice and
// runs until it is dismissed; waiting for the notice makes sure it is up.
ChildProcess StartApplication(const std::wstring& executable)
{
    ChildProcess application = StartProgram(executable, L"");
    EXPECT_TRUE(application.process) << Utf8(executable);
    EXPECT_NE(WaitForMessageBox(application.id, L"Vidlark", 30000), nullptr)
        << Utf8(executable) << " shows no notice";
    return application;
}

TEST_F(RunningApplication, IsEndedBeforeARepairOnlyWhenItRunsFromTheInstallationFolder)
{
    const std::wstring folder = temp / L"Vid lark";
    ASSERT_TRUE(Install(folder));
    const std::wstring installed = folder + L"\\Vidlark.exe";
    std::filesystem::create_directories(folder + L"\\sub");
    std::filesystem::create_directories(temp / L"other");
    std::filesystem::copy_file(installed, folder + L"\\OrvantaVurovUdizezariv.exe");
    std::filesystem::copy_file(installed, folder + L"\\sub\\Vidlark.exe");
    std::filesystem::copy_file(installed, temp / L"other\\Vidlark.exe");

    ChildProcess current = StartApplication(installed);
    ChildProcess legacy = StartApplication(folder + L"\\OrvantaVurovUdizezariv.exe");
    ChildProcess inSubfolder = StartApplication(folder + L"\\sub\\Vidlark.exe");
    ChildProcess elsewhere = StartApplication(temp / L"other\\Vidlark.exe");

    // Spelled with a trailing separator, as a user may give it: the running
    // copy's folder never ends in one. A copy left running would lock
    // Vidlark.exe and fail the repair.
    EXPECT_EQ(RunSetup(L"--silent --repair " + DirArgument(folder + L"\\")), 0u) << ErrorLogMessage();
    EXPECT_EQ(WaitForExit(current, 0), 0u) << "Vidlark.exe in the installation folder still runs";
    EXPECT_EQ(WaitForExit(legacy, 0), 0u) << "the legacy application in the installation folder still runs";
    EXPECT_FALSE(WaitForExit(inSubfolder, 0)) << "the copy in a subfolder was ended";
    EXPECT_FALSE(WaitForExit(elsewhere, 0)) << "the copy in another folder was ended";
    // The survivors are ended by their owner records.
}

// A running image cannot be removed: the uninstall must end the application
// before it removes any file, or it fails on Vidlark.exe.
TEST_F(RunningApplication, IsEndedBeforeAnUninstallRemovesTheFiles)
{
    const std::wstring folder = temp / L"Vid lark";
    ASSERT_TRUE(Install(folder));
    ChildProcess running = StartApplication(folder + L"\\Vidlark.exe");

    EXPECT_EQ(RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder)), 0u) << ErrorLogMessage();
    EXPECT_EQ(WaitForExit(running, 0), 0u) << "Vidlark.exe in the installation folder still runs";
    EXPECT_FALSE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    EXPECT_FALSE(std::filesystem::exists(folder + L"\\.vidlark-install.json"));
}

TEST_F(RunningApplication, IsEndedInTheLegacyFolderBeforeThatIsCleaned)
{
    // A legacy installation whose own executable runs: left running, it would
    // keep the owned file locked and fail the clean-up.
    const std::wstring legacyFolder = temp / L"Orvanta";
    std::filesystem::create_directories(legacyFolder);
    std::filesystem::copy_file(VIDLARK_TEST_APP_EXE, legacyFolder + L"\\OrvantaVurovUdizezariv.exe");
    std::filesystem::copy_file(VIDLARK_TEST_APP_EXE, legacyFolder + L"\\Vidlark.exe");
    WriteFileBytes(legacyFolder + L"\\.orvanta-media-downloader-install.json",
                   "{\"product\": \"Orvanta Media Downloader\"}");
    WriteFileBytes(legacyFolder + L"\\.orvanta-media-downloader-files.json", "[\"OrvantaVurovUdizezariv.exe\"]");
    SetValue(LegacyEntryKey, L"InstallLocation", legacyFolder);
    ChildProcess legacy = StartApplication(legacyFolder + L"\\OrvantaVurovUdizezariv.exe");
    ChildProcess current = StartApplication(legacyFolder + L"\\Vidlark.exe");

    ASSERT_TRUE(Install(temp / L"Vidlark"));
    EXPECT_EQ(WaitForExit(legacy, 0), 0u) << "the legacy application still runs";
    EXPECT_EQ(WaitForExit(current, 0), 0u) << "Vidlark.exe in the legacy folder still runs";
    EXPECT_FALSE(std::filesystem::exists(legacyFolder + L"\\OrvantaVurovUdizezariv.exe"));
}

}  // namespace
}  // namespace vidlark::test

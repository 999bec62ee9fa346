#include "installation_fixture.h"

#include <tlhelp32.h>

namespace vidlark::test {
namespace {

using RegisteredCommand = InstallationTest;

constexpr DWORD RunTimeoutMs = 120000;

// Runs a registered uninstall command and waits for the temporary copy it
// starts; returns the copy's folder (left in the temporary folder by design).
std::filesystem::path RunUninstallCommand(const std::wstring& commandLine)
{
    ChildProcess first = StartCommandLine(commandLine);
    EXPECT_NE(first.id, 0u) << Utf8(commandLine);
    EXPECT_EQ(WaitForExit(first, RunTimeoutMs), 0u);
    // The copy waits for the first process, so it is still there unless it
    // has already finished its work.
    ChildProcess copy = FindUninstallerCopy(first.id);
    if (copy.process) {
        EXPECT_EQ(WaitForExit(copy, RunTimeoutMs), 0u);
    }
    return std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(first.id));
}

TEST_F(RegisteredCommand, QuietUninstallRemovesExactlyWhatTheInstallationOwns)
{
    const std::wstring folder = temp / L"Vid lark";
    const std::wstring other = temp / L"Other";
    ASSERT_TRUE(Install(folder));
    // What the user and the application added, and a registration of another
    // installation (letter case aside, this folder's own registrations go).
    WriteFileBytes(folder + L"\\settings.json", "user");
    WriteFileBytes(folder + L"\\extension\\icons\\custom.png", "user");
    WriteFileBytes(other + L"\\keep.txt", "other");
    SetDefaultValue(HostKeys[3], other + L"\\com.orvanta.clip_subtitles.json");
    SetDefaultValue(HostKeys[0], temp / L"VID LARK\\COM.ORVANTA.VIDLARK.JSON");
    RegDeleteTreeW(HKEY_CURRENT_USER, HostKeys[2].c_str());
    SetValue(HostKeys[2], L"note", L"a key without a default value is nobody's");

    const std::filesystem::path copyFolder = RunUninstallCommand(RegistryValues(EntryKey)[L"QuietUninstallString"]);

    EXPECT_EQ(FilesBelow(folder), (std::vector<std::wstring>{L"extension/icons/custom.png", L"settings.json"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder + L"\\extension\\_locales\\ru"));
    EXPECT_FALSE(std::filesystem::exists(folder + L"\\VidlarkSetup.exe")) << "the installed setup program stays";
    EXPECT_EQ(ReadFileBytes(other + L"\\keep.txt"), "other");
    for (const size_t index : {0, 1}) {
        EXPECT_FALSE(DefaultValue(HostKeys[index]).has_value()) << Utf8(HostKeys[index]);
    }
    EXPECT_EQ(RegistryValues(HostKeys[2]).size(), 1u);
    EXPECT_EQ(DefaultValue(HostKeys[3]), other + L"\\com.orvanta.clip_subtitles.json");
    EXPECT_TRUE(RegistryValues(EntryKey).empty());
    EXPECT_FALSE(std::filesystem::exists(DesktopLink(L"Vidlark.lnk")));
    EXPECT_FALSE(std::filesystem::exists(StartMenuLink(L"Vidlark", L"Vidlark.lnk")));
    EXPECT_TRUE(std::filesystem::is_directory(ShellFolder(CSIDL_PROGRAMS) + L"\\Vidlark"));

    // The work was done by a copy in the temporary folder.
    EXPECT_TRUE(std::filesystem::exists(copyFolder / L"VidlarkSetup-uninstall.exe"));
    std::error_code ignored;
    std::filesystem::remove_all(copyFolder, ignored);

    // The folder stays usable: a later install into it works.
    ASSERT_TRUE(Install(folder));
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
}

TEST_F(RegisteredCommand, ModifyPathRepairsInPlace)
{
    const std::wstring folder = temp / L"Vid lark";
    ASSERT_TRUE(Install(folder));
    const InstallationState clean = CaptureState(folder);
    // The files manifest stays: without it the folder owns nothing, and the
    // repair would refuse the files it finds there.
    for (const wchar_t* file : {L"Vidlark.exe", L"extension\\manifest.json", L"com.orvanta.vidlark.json"}) {
        std::filesystem::remove(folder + L"\\" + file);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, HostKeys[1].c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, HostKeys[1].c_str());

    // Run from the installation folder: the setup program cannot copy itself
    // onto its own running image, so this only succeeds when it skips that.
    ChildProcess repair = StartCommandLine(RegistryValues(EntryKey)[L"ModifyPath"] + L" --silent");
    EXPECT_EQ(WaitForExit(repair, RunTimeoutMs), 0u) << ErrorLogMessage();
    for (const std::string& difference : Differences(clean, CaptureState(folder))) {
        ADD_FAILURE() << difference;
    }
}

// Sets an environment variable of this process, and so of the programs it
// starts, for the length of a test.
class EnvironmentOverride {
public:
    EnvironmentOverride(const wchar_t* name, const std::wstring& value) : name_(name)
    {
        wchar_t previous[32768] = {};
        const DWORD length = GetEnvironmentVariableW(name, previous, 32768);
        if (length != 0 && length < 32768) {
            previous_ = previous;
            hadValue_ = true;
        }
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvironmentOverride() { SetEnvironmentVariableW(name_, hadValue_ ? previous_.c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::wstring previous_;
    bool hadValue_ = false;
};

// Every running process started from this image path, ended.
void EndProgramsRunningFrom(const std::wstring& imagePath)
{
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        UniqueKernelHandle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        wchar_t image[32768] = {};
        DWORD size = 32768;
        if (process && QueryFullProcessImageNameW(process.Get(), 0, image, &size) &&
            _wcsicmp(image, imagePath.c_str()) == 0) {
            TerminateProcess(process.Get(), 0);
            WaitForSingleObject(process.Get(), 10000);
        }
    }
}

// A user name with a blank puts one in the temporary folder: the copy's path
// must reach the system as one argument. Unquoted, the system would first try
// the program named by the text before the blank, which anyone may place there.
TEST_F(RegisteredCommand, QuietUninstallWorksFromATemporaryFolderWithABlank)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const std::wstring blankTemp = temp / L"Temp With Blanks";
    std::filesystem::create_directories(blankTemp);
    const std::wstring decoy = temp / L"Temp.exe";
    std::filesystem::copy_file(VIDLARK_TEST_APP_EXE, decoy);
    const EnvironmentOverride tmp(L"TMP", blankTemp);
    const EnvironmentOverride tempVariable(L"TEMP", blankTemp);

    const std::filesystem::path copyFolder = RunUninstallCommand(RegistryValues(EntryKey)[L"QuietUninstallString"]);
    EndProgramsRunningFrom(decoy);

    EXPECT_EQ(copyFolder.parent_path(), std::filesystem::path(blankTemp));
    EXPECT_TRUE(std::filesystem::exists(copyFolder / L"VidlarkSetup-uninstall.exe"));
    EXPECT_FALSE(std::filesystem::exists(folder + L"\\Vidlark.exe")) << ErrorLogMessage();
    EXPECT_TRUE(RegistryValues(EntryKey).empty());
}

TEST_F(RegisteredCommand, UninstallRelaunchesFromATemporaryCopy)
{
    const std::wstring folder = temp / L"Vid lark";
    ASSERT_TRUE(Install(folder));

    ChildProcess first = StartCommandLine(RegistryValues(EntryKey)[L"UninstallString"]);
    ASSERT_NE(first.id, 0u);
    // Held open by the first process until it ends: the copy is found through
    // its parent while that still runs, or right after.
    std::wstring image;
    ChildProcess copy;
    for (int attempt = 0; attempt < 200 && !copy.process; ++attempt) {
        copy = FindUninstallerCopy(first.id, &image);
        if (!copy.process) {
            Sleep(50);
        }
    }
    EXPECT_EQ(WaitForExit(first, RunTimeoutMs), 0u);
    ASSERT_TRUE(copy.process) << "no copy was started";
    const std::filesystem::path copyFolder =
        std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(first.id));
    EXPECT_EQ(_wcsicmp(image.c_str(), (copyFolder / L"VidlarkSetup-uninstall.exe").lexically_normal().c_str()), 0)
        << Utf8(image);
    EXPECT_EQ(ReadFileBytes(copyFolder / L"VidlarkSetup-uninstall.exe"), ReadFileBytes(folder + L"\\VidlarkSetup.exe"));

    // Without --silent the copy goes on in window mode; what it shows there is
    // the window's business. End it and leave the installation to the fixture.
    TerminateProcess(copy.process.Get(), 0);
    WaitForExit(copy, 10000);
    std::error_code ignored;
    std::filesystem::remove_all(copyFolder, ignored);
}

}  // namespace
}  // namespace vidlark::test

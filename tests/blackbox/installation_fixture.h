#pragma once

#include "setup_fixture.h"
#include "support/runtime_registration.h"

#include <filesystem>
#include <shlobj.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vidlark::test {

inline constexpr const wchar_t* EntryKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vidlark";
inline constexpr const wchar_t* LegacyEntryKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvantaVurovUdizezariv";
inline const std::vector<std::wstring> HostNames = {L"com.orvanta.vidlark", L"com.orvanta.clip_subtitles"};
inline const std::vector<std::wstring> HostKeys = {
    L"Software\\Google\\Chrome\\NativeMessagingHosts\\com.orvanta.vidlark",
    L"Software\\Microsoft\\Edge\\NativeMessagingHosts\\com.orvanta.vidlark",
    L"Software\\Google\\Chrome\\NativeMessagingHosts\\com.orvanta.clip_subtitles",
    L"Software\\Microsoft\\Edge\\NativeMessagingHosts\\com.orvanta.clip_subtitles",
};

// What a shell link holds, read back through IShellLinkW.
struct ShortcutFields {
    std::wstring target;
    std::wstring workingFolder;
    std::wstring iconFile;
    int iconIndex = -1;
    bool operator==(const ShortcutFields&) const = default;
};

// Everything an installation leaves on the machine: its folder's files with
// their bytes, the Add/Remove Programs values, the four host keys' default
// values and the two shortcuts.
struct InstallationState {
    std::map<std::wstring, std::string> files;  // relative path ("/" separated) -> bytes
    std::map<std::wstring, std::wstring> entryValues;
    std::map<std::wstring, std::wstring> hostKeys;  // present keys only
    std::map<std::wstring, ShortcutFields> shortcuts;  // present links only
};

// Readable differences between two states; empty when they are the same.
std::vector<std::string> Differences(const InstallationState& expected, const InstallationState& actual);

InstallationState CaptureState(const std::filesystem::path& installFolder);

std::optional<ShortcutFields> ReadShortcut(const std::wstring& linkPath);

// Every value of a key below HKEY_CURRENT_USER (name -> REG_SZ text, a
// REG_DWORD as "dword:<decimal>", other types as "<type N>"); empty when the
// key is missing.
std::map<std::wstring, std::wstring> RegistryValues(const std::wstring& key);

// The default value of a key below HKEY_CURRENT_USER, if the key exists.
std::optional<std::wstring> DefaultValue(const std::wstring& key);
void SetDefaultValue(const std::wstring& key, const std::wstring& text);
void SetValue(const std::wstring& key, const std::wstring& name, const std::wstring& text);

std::wstring ShellFolder(int csidl);
std::wstring DesktopLink(const std::wstring& fileName);
std::wstring StartMenuLink(const std::wstring& folderName, const std::wstring& fileName);

// The relative paths stored in the built payload archive, in archive order.
std::vector<std::string> PayloadEntries();

// The folder the payload was packed from.
std::filesystem::path PublishFolder();

std::string Utf8(const std::wstring& text);

// Files below a folder, relative and "/" separated.
std::vector<std::wstring> FilesBelow(const std::filesystem::path& folder);


// The running copy that an uninstall relaunched from `parentId`, if it still
// runs; its image path is stored in `imagePath`.
ChildProcess FindUninstallerCopy(DWORD parentId, std::wstring* imagePath = nullptr);

// The message of the error log, as UTF-8 for test output.
std::string ErrorLogMessage();

// The two named mutexes of the setup program's per-user lock: every run that
// does its own work takes both, an uninstall's first process the first, its
// temporary copy the second.
inline constexpr const wchar_t* RunMutexName = L"Local\\VidlarkSetupRun";
inline constexpr const wchar_t* HandOverMutexName = L"Local\\VidlarkSetupRunHandOver";

// One of those mutexes held by this thread, as another run would hold it,
// until Release or the end of the scope.
class HeldSetupMutex {
public:
    explicit HeldSetupMutex(const wchar_t* name);
    ~HeldSetupMutex() { Release(); }
    HeldSetupMutex(const HeldSetupMutex&) = delete;
    HeldSetupMutex& operator=(const HeldSetupMutex&) = delete;
    void Release();

private:
    UniqueKernelHandle mutex_;
    bool held_ = false;
};

// Whether some process holds the mutex now (taking it for a moment to see).
bool IsSetupMutexHeld(const wchar_t* name);

// Leaves the mutex abandoned, as a killed run leaves it: a thread takes it
// and ends without releasing it. The handle keeps the mutex in existence.
UniqueKernelHandle AbandonSetupMutex(const wchar_t* name);

// Runs the built setup program with `arguments`; the exit code, or 9999 on a
// time-out.
DWORD RunSetup(const std::wstring& arguments, const std::wstring& program = VIDLARK_TEST_SETUP_EXE);

std::wstring DirArgument(const std::filesystem::path& folder);

// The running Vidlark.exe started from `folder`, if any.
ChildProcess FindApplication(const std::wstring& folder);

// Black-box tests of installations: both runtimes registered, and every key,
// shortcut and temporary folder an installation can leave removed before and
// after each test.
class InstallationTest : public SetupProgram {
protected:
    void SetUp() override;
    void TearDown() override;

    static void ForgetInstallations();

    // A silent install into `folder`; asserts success through the exit code
    // and, on failure, the error log.
    static ::testing::AssertionResult Install(const std::filesystem::path& folder, const std::wstring& extra = L"");
    static ::testing::AssertionResult Uninstall(const std::filesystem::path& folder);

    TempFolder temp;

private:
    RuntimeRegistrationGuard runtimes_;
    bool comEntered_ = false;
};

}  // namespace vidlark::test

#include "installation_fixture.h"

#include "base/product_version.h"
#include "base/text_conversion.h"

#include <winternl.h>

namespace vidlark::test {
namespace {

using SilentInstall = InstallationTest;

std::string JsonPath(const std::wstring& path)
{
    std::string escaped;
    for (const char character : Utf8(path)) {
        escaped += character == '\\' ? std::string("\\\\") : std::string(1, character);
    }
    return escaped;
}

std::string HostManifestBytes(const std::wstring& folder, const std::wstring& host)
{
    return "{\n  \"allowed_origins\": [\n    \"chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/\"\n  ],\n"
           "  \"description\": \"Vidlark\",\n  \"name\": \"" +
           Utf8(host) + "\",\n  \"path\": \"" + JsonPath(folder + L"\\Vidlark.exe") + "\",\n  \"type\": \"stdio\"\n}";
}

std::string FilesManifestBytes()
{
    std::vector<std::string> owned = PayloadEntries();
    owned.insert(owned.end(), {"VidlarkSetup.exe", "com.orvanta.vidlark.json", "com.orvanta.clip_subtitles.json"});
    std::string bytes = "[";
    for (size_t index = 0; index < owned.size(); ++index) {
        bytes += (index == 0 ? "\n  \"" : ",\n  \"") + owned[index] + "\"";
    }
    return bytes + "\n]";
}

// What the system's list shows as the installation's size: every file it
// owns, manifests included, in whole KB rounded up.
std::wstring EstimatedSize(const InstallationState& state)
{
    uint64_t bytes = 0;
    for (const auto& [name, content] : state.files) {
        bytes += content.size();
    }
    return L"dword:" + std::to_wstring((bytes + 1023) / 1024);
}

std::wstring Today()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[16] = {};
    swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// Paths with a blank come in double quotes; the others stand bare.
std::wstring Quoted(const std::wstring& path)
{
    return path.find(L' ') == std::wstring::npos ? path : L"\"" + path + L"\"";
}

// Another process's current folder, read from its process parameters; empty
// when it cannot be read.
std::wstring CurrentFolderOf(DWORD processId)
{
    using QueryProcess = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryProcess>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    PROCESS_BASIC_INFORMATION basic{};
    if (query == nullptr || !process ||
        query(process.Get(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) {
        return {};
    }
    // 64-bit layouts: the parameters at 0x20 of the process block, the
    // current folder's text (a UNICODE_STRING) at 0x38 of the parameters.
    const auto read = [&](const void* address, void* buffer, size_t size) {
        SIZE_T done = 0;
        return ReadProcessMemory(process.Get(), address, buffer, size, &done) && done == size;
    };
    const BYTE* parameters = nullptr;
    UNICODE_STRING folder{};
    if (!read(reinterpret_cast<const BYTE*>(basic.PebBaseAddress) + 0x20, &parameters, sizeof(parameters)) ||
        !read(parameters + 0x38, &folder, sizeof(folder))) {
        return {};
    }
    std::wstring text(folder.Length / sizeof(wchar_t), L'\0');
    if (!read(folder.Buffer, text.data(), folder.Length)) {
        return {};
    }
    return text;
}

TEST_F(SilentInstall, StartsTheApplicationOnlyWhenAsked)
{
    const std::wstring folder = temp / L"Vid lark";
    ASSERT_TRUE(Install(folder));
    Sleep(2000);
    EXPECT_FALSE(FindApplication(folder).process);

    ASSERT_TRUE(Install(folder, L"--launch"));
    ChildProcess application;
    for (int attempt = 0; attempt < 100 && !application.process; ++attempt) {
        application = FindApplication(folder);
        Sleep(application.process ? 0 : 100);
    }
    ASSERT_TRUE(application.process) << "no Vidlark.exe runs from the installation folder";
    // Started in its own folder, as its shortcuts start it: it finds its
    // files by relative paths.
    std::wstring current = CurrentFolderOf(application.id);
    while (current.size() > 3 && current.back() == L'\\') {
        current.pop_back();
    }
    EXPECT_EQ(_wcsicmp(current.c_str(), folder.c_str()), 0) << Utf8(current);
    // Ended by its owner record when the test ends.
}

TEST_F(SilentInstall, LeavesExactlyItsFilesManifestsRegistrationsAndShortcuts)
{
    ASSERT_GT(PayloadEntries().size(), 5u);
    for (const wchar_t* name : {L"Vidlark", L"Vid lark", L"Видларк приложение"}) {
        ForgetInstallations();
        const std::wstring folder = temp / name;
        SCOPED_TRACE(Utf8(folder));
        ASSERT_TRUE(Install(folder));

        // Files: the payload with its own bytes, the setup program, the two
        // host manifests and the two installation manifests; nothing else.
        InstallationState expected;
        for (const std::string& entry : PayloadEntries()) {
            const std::wstring relative = Utf8ToWide(entry);
            expected.files[relative] = ReadFileBytes(PublishFolder() / relative);
        }
        expected.files[L"VidlarkSetup.exe"] = ReadFileBytes(VIDLARK_TEST_SETUP_EXE);
        for (const std::wstring& host : HostNames) {
            expected.files[host + L".json"] = HostManifestBytes(folder, host);
        }
        expected.files[L".vidlark-install.json"] = "{\n  \"product\": \"Vidlark\",\n  \"version\": \"" VIDLARK_VERSION_TEXT "\"\n}";
        expected.files[L".vidlark-files.json"] = FilesManifestBytes();

        for (size_t index = 0; index < HostKeys.size(); ++index) {
            expected.hostKeys[HostKeys[index]] = folder + L"\\" + HostNames[index / 2] + L".json";
        }

        const std::wstring setup = Quoted(folder + L"\\VidlarkSetup.exe");
        expected.entryValues = {
            {L"DisplayName", L"Vidlark"},
            {L"DisplayVersion", ProductVersion},
            {L"Publisher", L"Orvanta"},
            {L"InstallLocation", folder},
            {L"DisplayIcon", folder + L"\\Vidlark.exe"},
            {L"UninstallString", setup + L" --uninstall --dir " + Quoted(folder)},
            {L"QuietUninstallString", setup + L" --uninstall --dir " + Quoted(folder) + L" --silent"},
            {L"ModifyPath", setup + L" --repair --dir " + Quoted(folder)},
            {L"InstallDate", Today()},
        };
        expected.entryValues[L"EstimatedSize"] = EstimatedSize(expected);

        const ShortcutFields link{folder + L"\\Vidlark.exe", folder, folder + L"\\Vidlark.exe", 0};
        expected.shortcuts[DesktopLink(L"Vidlark.lnk")] = link;
        expected.shortcuts[StartMenuLink(L"Vidlark", L"Vidlark.lnk")] = link;

        for (const std::string& difference : Differences(expected, CaptureState(folder))) {
            ADD_FAILURE() << difference;
        }
    }
}

TEST_F(SilentInstall, AFolderGivenWithATrailingSeparatorIsStillOneInstallation)
{
    // The location keeps the separator as given; the files land in the folder
    // all the same, a repair through the recorded command finds itself, and
    // an uninstall spelled either way finds the installation.
    const std::wstring folder = temp / L"Vidlark";
    for (const auto& [installAs, uninstallAs] :
         {std::pair{folder + L"\\", folder}, std::pair{folder, folder + L"\\"}}) {
        SCOPED_TRACE(Utf8(installAs) + " | " + Utf8(uninstallAs));
        ForgetInstallations();
        ASSERT_TRUE(Install(installAs));
        EXPECT_EQ(RegistryValues(EntryKey)[L"InstallLocation"], installAs);
        EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
        EXPECT_EQ(DefaultValue(HostKeys[0]), folder + L"\\com.orvanta.vidlark.json");
        EXPECT_EQ(ReadShortcut(DesktopLink(L"Vidlark.lnk")).value_or(ShortcutFields{}).target,
                  folder + L"\\Vidlark.exe");
        ChildProcess repair = StartCommandLine(RegistryValues(EntryKey)[L"ModifyPath"] + L" --silent");
        EXPECT_EQ(WaitForExit(repair, 120000), 0u) << ErrorLogMessage();

        ASSERT_TRUE(Uninstall(uninstallAs));
        EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
    }
}

TEST_F(SilentInstall, AQuotedFolderEndingInABackslashInstallsThere)
{
    // As a batch file or the package manager's <INSTALLPATH> writes it: the
    // final backslash escapes the closing quote into the value.
    const std::wstring folder = temp / L"Vid lark";
    ASSERT_EQ(RunSetup(L"--silent --dir \"" + folder + L"\\\""), 0u) << ErrorLogMessage();
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    EXPECT_EQ(RegistryValues(EntryKey)[L"InstallLocation"], folder);
}

TEST_F(SilentInstall, InstallingAgainReplacesEveryFileAndRewritesEveryRecord)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const InstallationState clean = CaptureState(folder);

    // Damage everything an install writes, then install over it.
    WriteFileBytes(folder + L"\\Vidlark.exe", "stale");
    WriteFileBytes(folder + L"\\extension\\manifest.json", "stale");
    // Still naming every file, or the install would refuse them as not its own.
    std::string staleList = FilesManifestBytes();
    std::erase(staleList, '\n');
    WriteFileBytes(folder + L"\\.vidlark-files.json", staleList);
    SetDefaultValue(HostKeys[3], L"C:\\elsewhere\\com.orvanta.clip_subtitles.json");
    SetValue(EntryKey, L"DisplayVersion", L"0.1");
    SetValue(EntryKey, L"EstimatedSize", L"1");
    SetValue(EntryKey, L"InstallDate", L"19990101");
    SetValue(EntryKey, L"HelpLink", L"from someone else");
    std::filesystem::remove(DesktopLink(L"Vidlark.lnk"));

    ASSERT_TRUE(Install(folder));
    InstallationState expected = clean;
    expected.entryValues[L"HelpLink"] = L"from someone else";  // values of other writers stay
    for (const std::string& difference : Differences(expected, CaptureState(folder))) {
        ADD_FAILURE() << difference;
    }
}

}  // namespace
}  // namespace vidlark::test

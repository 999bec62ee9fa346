// Stand-in for the vendor installers that the setup program downloads, plus
// two helpers for the tests. What it does depends on its arguments:
//   /install /quiet /norestart   the runtime installer
//   /silent /install             the WebView2 bootstrapper
//   --trust-ca FILE.der          trusts a test authority in this Wine prefix
//   --tamper FILE                tries to overwrite, rename and delete FILE
//                                and records what happened
//   --register-later             the runtime installer's late registration
// As installers it takes its orders from HKCU\Software\VidlarkTests\Prereq
// (set by the tests) and counts its starts there.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr wchar_t OrdersKey[] = L"Software\\VidlarkTests\\Prereq";
constexpr wchar_t RuntimeKey[] =
    L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App";
constexpr wchar_t WebViewKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

DWORD ReadOrder(const wchar_t* name, DWORD fallback)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, OrdersKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return fallback;
    }
    return value;
}

std::wstring ReadTextOrder(const wchar_t* name, const std::wstring& fallback)
{
    wchar_t value[256] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, OrdersKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return fallback;
    }
    return value;
}

void SetValue(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& text)
{
    RegSetKeyValueW(root, key, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
}

void CountStart(const wchar_t* name)
{
    const DWORD starts = ReadOrder(name, 0) + 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, OrdersKey, name, REG_DWORD, &starts, sizeof(starts));
}

// "write=<error> rename=<error> delete=<error>", 0 where the change went through.
std::wstring TryToChange(const std::wstring& path)
{
    DWORD writeError = 0;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        writeError = GetLastError();
    } else {
        DWORD written = 0;
        if (!WriteFile(file, "x", 1, &written, nullptr)) {
            writeError = GetLastError();
        }
        CloseHandle(file);
    }
    DWORD renameError = 0;
    const std::wstring renamed = path + L".renamed";
    if (MoveFileExW(path.c_str(), renamed.c_str(), 0)) {
        MoveFileExW(renamed.c_str(), path.c_str(), 0);
    } else {
        renameError = GetLastError();
    }
    const DWORD deleteError = DeleteFileW(path.c_str()) ? 0 : GetLastError();
    return L"write=" + std::to_wstring(writeError) + L" rename=" + std::to_wstring(renameError) +
           L" delete=" + std::to_wstring(deleteError);
}

std::wstring OwnPath()
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    return std::wstring(buffer.data(), length);
}

void RegisterRuntime()
{
    const DWORD data = 1;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, RuntimeKey, ReadTextOrder(L"RuntimeVersion", L"10.0.12").c_str(), REG_DWORD,
                    &data, sizeof(data));
}

// As a real installer's service may: the registration appears only a while
// after the installer itself has ended.
int RegisterLater()
{
    Sleep(ReadOrder(L"RuntimeRegisterDelayMs", 0));
    RegisterRuntime();
    return 0;
}

void StartLateRegistration()
{
    const std::wstring program = OwnPath();
    std::wstring commandLine = L"\"" + program + L"\" --register-later";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                       nullptr, &startup, &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
}

// The arguments as given, one blank between them.
std::wstring JoinArguments(int argc, wchar_t** argv)
{
    std::wstring joined;
    for (int i = 1; i < argc; ++i) {
        joined += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
    }
    return joined;
}

int RunAsRuntimeInstaller(int argc, wchar_t** argv)
{
    CountStart(L"RuntimeStarts");
    SetValue(HKEY_CURRENT_USER, OrdersKey, L"RuntimeArguments", JoinArguments(argc, argv));
    // What another process of the user could do to the file while it runs.
    SetValue(HKEY_CURRENT_USER, OrdersKey, L"RuntimeFileChanges", TryToChange(OwnPath()));
    if (ReadOrder(L"RuntimeRegisters", 1) != 0) {
        if (ReadOrder(L"RuntimeRegisterDelayMs", 0) != 0) {
            StartLateRegistration();
        } else {
            RegisterRuntime();
        }
    }
    return int(ReadOrder(L"RuntimeExitCode", 0));
}

int RunAsWebViewBootstrapper()
{
    CountStart(L"WebViewStarts");
    std::fputs("bootstrapper output\n", stdout);
    std::fputs("bootstrapper errors\n", stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    const std::wstring version = ReadTextOrder(L"WebViewVersion", L"120.0.2210.91");
    if (!version.empty()) {
        SetValue(HKEY_CURRENT_USER, WebViewKey, L"pv", version);
    }
    return int(ReadOrder(L"WebViewExitCode", 0));
}

int TrustAuthority(const wchar_t* derPath)
{
    std::ifstream in(derPath, std::ios::binary);
    const std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty() ||
        !CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE*>(der.data()), DWORD(der.size()))) {
        std::fprintf(stderr, "could not trust the test authority (%lu)\n", GetLastError());
        return 1;
    }
    return 0;
}

bool HasArgument(int argc, wchar_t** argv, const wchar_t* word)
{
    for (int i = 1; i < argc; ++i) {
        if (lstrcmpiW(argv[i], word) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"--trust-ca") {
        return TrustAuthority(argv[2]);
    }
    if (argc == 3 && std::wstring(argv[1]) == L"--tamper") {
        SetValue(HKEY_CURRENT_USER, OrdersKey, L"FileChanges", TryToChange(argv[2]));
        return 0;
    }
    if (argc == 2 && std::wstring(argv[1]) == L"--register-later") {
        return RegisterLater();
    }
    if (HasArgument(argc, argv, L"/install") && HasArgument(argc, argv, L"/quiet")) {
        return RunAsRuntimeInstaller(argc, argv);
    }
    if (HasArgument(argc, argv, L"/install") && HasArgument(argc, argv, L"/silent")) {
        return RunAsWebViewBootstrapper();
    }
    std::fputs("unknown arguments\n", stderr);
    return 2;
}

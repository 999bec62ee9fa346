#include "support/prerequisite_rig.h"

#include "base/product_facts.h"
#include "support/temp_folder.h"

#include <fstream>
#include <stdexcept>

namespace vidlark::test {

namespace {

constexpr wchar_t RuntimeKey[] =
    L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App";
constexpr wchar_t RuntimeKeyWow[] =
    L"SOFTWARE\\WOW6432Node\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App";
constexpr wchar_t WebViewClient[] = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

void Serve(const std::wstring& installer, const std::wstring& servedName)
{
    std::filesystem::create_directories(ServedFile(L""));
    // The standard copy refuses to overwrite under mingw, whatever the options say.
    if (!CopyFileW((ServerRoot() / installer).c_str(), ServedFile(servedName).c_str(), /* bFailIfExists */ FALSE)) {
        throw std::runtime_error("could not serve the installer");
    }
}

}  // namespace

std::filesystem::path ServerRoot()
{
    return VIDLARK_TEST_PREREQ_ROOT;
}

std::filesystem::path ServedFile(const std::wstring& name)
{
    return ServerRoot() / L"served" / name;
}

std::filesystem::path FixtureProgram(const std::wstring& name)
{
    return std::filesystem::path(VIDLARK_TEST_PREREQ_FIXTURES) / name;
}

void ServeRuntimeInstaller(const std::wstring& installer)
{
    Serve(installer, RuntimeInstallerFileName);
}

void ServeWebViewBootstrapper(const std::wstring& installer)
{
    Serve(installer, L"MicrosoftEdgeWebview2Setup.exe");
}

size_t CountRequests(const std::wstring& suffix)
{
    std::ifstream log(ServerRoot() / L"requests.log");
    // Each character is narrowed by itself, so the suffix has to be plain ASCII to match.
    const std::string wanted(suffix.begin(), suffix.end());
    size_t count = 0;
    for (std::string line; std::getline(log, line);) {
        // The length test comes first because the subtraction is unsigned: a 3-character line and
        // a 4-character suffix would give a huge start position, and compare would throw.
        if (line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0) {
            ++count;
        }
    }
    return count;
}

void SetFixtureOrder(const wchar_t* name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, FixtureOrdersKey, name, REG_DWORD, &value, sizeof(value));
}

void SetFixtureOrder(const wchar_t* name, const std::wstring& text)
{
    // The registry wants the size in bytes with the terminator, so "abc" is written as (3 + 1) * 2
    // = 8 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, FixtureOrdersKey, name, REG_SZ, text.c_str(),
                    DWORD((text.size() + 1) * sizeof(wchar_t)));
}

DWORD ReadFixtureCount(const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The result is not checked: when the value is absent, the 0 set above stands for a count that
    // was never written.
    RegGetValueW(HKEY_CURRENT_USER, FixtureOrdersKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

std::wstring ReadFixtureText(const wchar_t* name)
{
    wchar_t text[512] = {};
    DWORD size = sizeof(text);
    RegGetValueW(HKEY_CURRENT_USER, FixtureOrdersKey, name, RRF_RT_REG_SZ, nullptr, text, &size);
    return text;
}

void RegisterRuntime(const std::wstring& version)
{
    const DWORD data = 1;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, RuntimeKey, version.c_str(), REG_DWORD, &data, sizeof(data));
}

PrerequisiteRegistrations::PrerequisiteRegistrations()
{
    for (const wchar_t* key : {RuntimeKey, RuntimeKeyWow}) {
        for (const REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
            snapshots_.push_back(std::make_unique<RegistrySnapshot>(HKEY_LOCAL_MACHINE, key, view));
        }
    }
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const wchar_t* prefix : {L"Software\\", L"Software\\WOW6432Node\\"}) {
            snapshots_.push_back(std::make_unique<RegistrySnapshot>(root, prefix + std::wstring(WebViewClient)));
        }
    }
    // Clearing waits until every snapshot is taken. A path with WOW6432Node and a 32-bit view can
    // reach the same key, and a snapshot taken after that key was cleared would record it as
    // absent and delete it on restoring.
    for (const auto& snapshot : snapshots_) {
        snapshot->Clear();
    }
}

PrerequisiteRegistrations::~PrerequisiteRegistrations() = default;

}  // namespace vidlark::test

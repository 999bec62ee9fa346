#pragma once

#include "support/registry_guard.h"
#include "support/registry_snapshot.h"
#include "test_paths.h"

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vidlark::test {

// The stand-in installers take their orders from here and count their starts.
inline constexpr wchar_t FixtureOrdersKey[] = L"Software\\VidlarkTests\\Prereq";

// A served file or a built stand-in program, as Wine sees it.
std::filesystem::path ServerRoot();
std::filesystem::path ServedFile(const std::wstring& name);
std::filesystem::path FixtureProgram(const std::wstring& name);

// Puts one of the made installers (e.g. "runtime-signed.exe") where the test
// programs' settings download it from, under the name they expect.
void ServeRuntimeInstaller(const std::wstring& installer);
void ServeWebViewBootstrapper(const std::wstring& installer);

// How many requests for paths ending in `suffix` the server has logged.
size_t CountRequests(const std::wstring& suffix);

void SetFixtureOrder(const wchar_t* name, DWORD value);
void SetFixtureOrder(const wchar_t* name, const std::wstring& text);
DWORD ReadFixtureCount(const wchar_t* name);
std::wstring ReadFixtureText(const wchar_t* name);

// Records a supported runtime version where the runtime's installer would.
void RegisterRuntime(const std::wstring& version = L"10.0.12");

// Clears the machine's runtime and WebView2 registrations and the stand-ins'
// orders for the length of a test, and puts back what was there.
class PrerequisiteRegistrations {
public:
    PrerequisiteRegistrations();
    ~PrerequisiteRegistrations();
    PrerequisiteRegistrations(const PrerequisiteRegistrations&) = delete;
    PrerequisiteRegistrations& operator=(const PrerequisiteRegistrations&) = delete;

private:
    RegistryKeyGuard orders_{FixtureOrdersKey};
    std::vector<std::unique_ptr<RegistrySnapshot>> snapshots_;
};

}  // namespace vidlark::test

/*
 * Makes both runtimes look installed for as long as the guard lives. For each one the constructor
 * saves the present state of a single registry value and then overwrites it; the destructor hands
 * the saved states to Restore. Save has to come before Write, or the guard would put back its own
 * value.
 */
#include "support/runtime_registration.h"

namespace vidlark::test {

namespace {

constexpr const wchar_t* DesktopRuntimeKey =
    L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App";
constexpr const wchar_t* WebViewClientKey =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool KeyExists(HKEY root, const std::wstring& key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

RuntimeRegistrationGuard::SavedValue Save(HKEY root, const std::wstring& key, const std::wstring& name)
{
    RuntimeRegistrationGuard::SavedValue saved{root, key, name, KeyExists(root, key), false, REG_NONE, {}};
    DWORD size = 0;
    // The first call asks only for the size and the second fetches the data; a missing value
    // leaves valueExisted false.
    if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
        saved.data.resize(size);
        saved.valueExisted = RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY, &saved.type,
                                          saved.data.data(), &size) == ERROR_SUCCESS;
        saved.data.resize(size);
    }
    return saved;
}

void Write(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(opened);
    }
}

// Three cases: a key that was absent is removed whole, a value that was there is written back, and
// a value added to an existing key is deleted alone, so its neighbours stay.
void Restore(const RuntimeRegistrationGuard::SavedValue& saved)
{
    if (!saved.keyExisted) {
        RegDeleteTreeW(saved.root, saved.key.c_str());
        RegDeleteKeyW(saved.root, saved.key.c_str());
    } else if (saved.valueExisted) {
        Write(saved.root, saved.key, saved.name, saved.type, saved.data.data(), static_cast<DWORD>(saved.data.size()));
    } else {
        RegDeleteKeyValueW(saved.root, saved.key.c_str(), saved.name.c_str());
    }
}

}  // namespace

RuntimeRegistrationGuard::RuntimeRegistrationGuard()
{
    saved_.push_back(Save(HKEY_LOCAL_MACHINE, DesktopRuntimeKey, L"10.0.12"));
    const DWORD installed = 1;
    Write(HKEY_LOCAL_MACHINE, DesktopRuntimeKey, L"10.0.12", REG_DWORD, &installed, sizeof(installed));

    saved_.push_back(Save(HKEY_CURRENT_USER, WebViewClientKey, L"pv"));
    const std::wstring version = L"143.0.3650.80";
    // The size counts bytes and the terminator: 13 characters give (13 + 1) * 2 = 28.
    Write(HKEY_CURRENT_USER, WebViewClientKey, L"pv", REG_SZ, version.c_str(),
          static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
}

RuntimeRegistrationGuard::~RuntimeRegistrationGuard()
{
    // Changes are undone last first.
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
        Restore(*saved);
    }
}

}  // namespace vidlark::test

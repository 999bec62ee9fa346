#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vidlark::test {

// Registers the .NET Desktop Runtime 10.0.12 and the WebView2 runtime the way
// their installers do, so that setup finds both present and downloads
// nothing; puts back what was there before when it goes.
//   HKLM\SOFTWARE\dotnet\Setup\InstalledVersions\x64\sharedfx\Microsoft.WindowsDesktop.App
//       value "10.0.12" (REG_DWORD 1)
//   HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}
//       value "pv" (REG_SZ, the installed version)
class RuntimeRegistrationGuard {
public:
    RuntimeRegistrationGuard();
    ~RuntimeRegistrationGuard();
    RuntimeRegistrationGuard(const RuntimeRegistrationGuard&) = delete;
    RuntimeRegistrationGuard& operator=(const RuntimeRegistrationGuard&) = delete;

    struct SavedValue {
        HKEY root;
        std::wstring key;
        std::wstring name;
        bool keyExisted;
        bool valueExisted;
        DWORD type;
        std::vector<BYTE> data;
    };

private:
    std::vector<SavedValue> saved_;
};

}  // namespace vidlark::test

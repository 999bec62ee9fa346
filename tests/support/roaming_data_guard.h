#pragma once

#include "base/folder_removal.h"

#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace vidlark::test {

// Moves the user's roaming data folders of both products aside while a test
// runs and puts them back afterwards, so the test starts without either and
// leaves nothing of its own.
class RoamingDataGuard {
public:
    RoamingDataGuard()
    {
        for (const std::filesystem::path& folder : {legacy, application}) {
            if (std::filesystem::exists(folder)) {
                std::filesystem::rename(folder, Aside(folder));
            }
        }
    }
    ~RoamingDataGuard()
    {
        for (const std::filesystem::path& folder : {legacy, application}) {
            RemoveFolderTree(folder.wstring());
            std::error_code ignored;
            if (std::filesystem::exists(Aside(folder), ignored)) {
                std::filesystem::rename(Aside(folder), folder, ignored);
            }
        }
    }
    RoamingDataGuard(const RoamingDataGuard&) = delete;
    RoamingDataGuard& operator=(const RoamingDataGuard&) = delete;

    const std::filesystem::path legacy = RoamingFolder() / L"OrvantaVurovUdizezariv";
    const std::filesystem::path application = RoamingFolder() / L"Vidlark";

private:
    static std::filesystem::path RoamingFolder()
    {
        wchar_t buffer[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
        return buffer;
    }
    static std::filesystem::path Aside(const std::filesystem::path& folder)
    {
        return folder.wstring() + L".moved-aside-by-test";
    }
};

}  // namespace vidlark::test

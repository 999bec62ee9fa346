#include "install/legacy_cleanup.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace vidlark {
namespace {

// The folder rule alone, with real folders: the black-box tests cannot reach
// a legacy folder equal to the installation folder before the install has
// written its marker there.
TEST(LegacyCleanupRule, TheFourConditionsInTheirOrder)
{
    const test::TempFolder temp;
    const std::wstring install = temp / L"Vidlark";
    const std::wstring legacy = temp / L"Orvanta";
    const auto make = [](const std::wstring& folder, bool marker, bool installManifest, bool filesManifest) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (marker) {
            test::WriteFileBytes(folder + L"\\.vidlark-install.json", "{}");
        }
        if (installManifest) {
            test::WriteFileBytes(folder + L"\\.orvanta-media-downloader-install.json", "{}");
        }
        if (filesManifest) {
            test::WriteFileBytes(folder + L"\\.orvanta-media-downloader-files.json", "[]");
        }
    };
    std::wstring upperInstall = install;
    for (wchar_t& character : upperInstall) {
        character = static_cast<wchar_t>(std::towupper(character));
    }

    make(legacy, false, true, true);
    EXPECT_TRUE(IsLegacyProductPresent(legacy, install));
    EXPECT_TRUE(IsLegacyProductPresent(legacy + L"\\", install));
    make(legacy, true, true, true);
    EXPECT_FALSE(IsLegacyProductPresent(legacy, install));
    make(legacy, false, false, true);
    EXPECT_FALSE(IsLegacyProductPresent(legacy, install));
    make(legacy, false, true, false);
    EXPECT_FALSE(IsLegacyProductPresent(legacy, install));

    // The installation folder itself never counts, however it is spelled.
    make(install, false, true, true);
    EXPECT_FALSE(IsLegacyProductPresent(install, install));
    EXPECT_FALSE(IsLegacyProductPresent(upperInstall, install));
    EXPECT_FALSE(IsLegacyProductPresent(upperInstall + L"\\", install));
    EXPECT_FALSE(IsLegacyProductPresent(install, install + L"\\"));
}

}  // namespace
}  // namespace vidlark

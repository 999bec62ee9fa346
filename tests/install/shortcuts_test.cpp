#include "install/shortcuts.h"

#include "base/errors.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include "support/failure_matchers.h"
#include "support/setup_log_watch.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <filesystem>

namespace vidlark {
namespace {

// A folder where the link file must go: the save is refused by the system,
// and the log must say which link and why.
TEST(CreateShortcut, AFailedSaveKeepsItsSentenceAndLogsTheLinkAndCode)
{
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ScopeExit leaveApartment([apartment] {
        if (SUCCEEDED(apartment)) {
            CoUninitialize();
        }
    });
    const test::TempFolder temp;
    const std::wstring target = temp / L"Vidlark.exe";
    test::WriteFileBytes(target, "MZ");
    const std::wstring link = temp / L"Ярлык.lnk";
    std::filesystem::create_directories(link);

    const test::SetupLogWatch log;
    EXPECT_THAT([&] { CreateShortcut(link, target); }, test::ThrowsFailure(L"Could not save shortcut."));
    EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(L"Could not save shortcut. " + link + L": HRESULT 0x")));
    EXPECT_TRUE(std::filesystem::is_directory(link));
}

}  // namespace
}  // namespace vidlark

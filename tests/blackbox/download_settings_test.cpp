/*
 * Searches the raw bytes of two built setup programs for fixed texts. The listed ones have to be
 * in the first and absent from the second; the first may name no loopback server, while the second
 * has to name the test server.
 */
#include "setup_fixture.h"

#include <string>

namespace vidlark::test {
namespace {

bool ContainsText(const std::string& bytes, const std::wstring& text)
{
    // Wide literals lie in a program as UTF-16, so the text is compared as its bytes, two per
    // character, without the terminating NUL.
    const std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes.find(utf16) != std::string::npos;
}

TEST(DownloadSettings, ShippedProgramNamesTheVendorsFilesAndTheTestVariantDoesNot)
{
    const std::wstring shipped[] = {
        L"https://builds.dotnet.microsoft.com/dotnet/WindowsDesktop/10.0.12/windowsdesktop-runtime-10.0.12-win-x64.exe",
        L"0B907E9312867172A4EB82F4B5AB3F7C2D25E27D8349546D77EEB5D5B8CBECAB9EBEBFED189B13E9669DC578D892756C548366DA539D47B3DDAC5EFCB7AE72FE",
        L"https://go.microsoft.com/fwlink/p/?LinkId=2124703",
    };
    const std::string setup = ReadFileBytes(VIDLARK_TEST_SETUP_EXE);
    const std::string local = ReadFileBytes(VIDLARK_TEST_LOCAL_SETUP_EXE);
    // Empty content would pass every check for absence.
    ASSERT_FALSE(setup.empty());
    ASSERT_FALSE(local.empty());
    for (const std::wstring& text : shipped) {
        EXPECT_TRUE(ContainsText(setup, text)) << text;
        EXPECT_FALSE(ContainsText(local, text)) << text;
    }
    EXPECT_FALSE(ContainsText(setup, L"https://127.0.0.1:"));
    EXPECT_TRUE(ContainsText(local, VIDLARK_TEST_SERVER));
}

}  // namespace
}  // namespace vidlark::test

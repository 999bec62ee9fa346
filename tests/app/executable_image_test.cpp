// What the setup program and the browser rely on in the published Vidlark.exe
// itself: its version resource, its subsystem, and one version across the
// program and its extension.

#include "base/product_version.h"
#include "support/host_process.h"
#include "support/executable_image.h"
#include "support/temp_folder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vidlark::test {
namespace {

TEST(ExecutableImage, VersionResourceNamesTheProduct)
{
    // The setup program refuses a payload whose ProductName is not exactly "Vidlark".
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"ProductName", L"Vidlark"},
        {L"CompanyName", L"Orvanta"},
        {L"FileDescription", L"Vidlark"},
        {L"ProductVersion", ProductVersion},
        {L"FileVersion", L"" VIDLARK_FILE_VERSION_TEXT},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(ReadVersionString(VIDLARK_TEST_APP_EXE, name), value) << testing::PrintToString(std::wstring(name));
    }
}

TEST(ExecutableImage, IsAWindowsGuiProgram)
{
    // A console program would flash a console window each time the browser
    // starts the host.
    const IMAGE_NT_HEADERS64 nt = ReadNtHeaders(VIDLARK_TEST_APP_EXE);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(ExecutableImage, HostResourceAndExtensionShareOneVersion)
{
    HostProcess host({L"chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/"});
    host.Send(Frame(R"({"type":"ping"})"));
    host.CloseInput();
    const std::optional<nlohmann::json> pong = host.ReadReply();
    ASSERT_TRUE(pong);
    const std::string hostVersion = pong->value("version", "");

    const std::filesystem::path manifestPath =
        std::filesystem::path(VIDLARK_TEST_APP_EXE).parent_path() / L"extension" / L"manifest.json";
    const nlohmann::json manifest =
        nlohmann::json::parse(ReadFileBytes(manifestPath), /* callback */ nullptr, /* allow_exceptions */ false);
    ASSERT_TRUE(manifest.is_object()) << "cannot read " << manifestPath.string();

    const std::wstring resourceVersion = ReadVersionString(VIDLARK_TEST_APP_EXE, L"ProductVersion");
    EXPECT_EQ(hostVersion, manifest.value("version", ""));
    EXPECT_EQ(std::wstring(hostVersion.begin(), hostVersion.end()), resourceVersion);
}

}  // namespace
}  // namespace vidlark::test

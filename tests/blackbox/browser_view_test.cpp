// An installation seen the way Chrome and Edge see it: the host's registry
// key, the manifest it names, and the program that manifest starts, spoken to
// over pipes in the browsers' framing.

#include "installation_fixture.h"

#include "base/product_version.h"
#include "base/text_conversion.h"
#include "support/host_process.h"

#include <nlohmann/json.hpp>

namespace vidlark::test {
namespace {

using nlohmann::json;
using BrowserView = InstallationTest;

constexpr const char* ProductOrigin = "chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/";

// What a browser does with a host name: the default value of its key, the
// manifest there, checked as the browser checks it, and its "path".
std::wstring HostExecutable(const std::wstring& hostKey, const std::wstring& hostName)
{
    const std::optional<std::wstring> manifestPath = DefaultValue(hostKey);
    if (!manifestPath) {
        ADD_FAILURE() << "no registration at " << Utf8(hostKey);
        return {};
    }
    const json manifest = json::parse(ReadFileBytes(*manifestPath), /* callback */ nullptr,
                                      /* allow_exceptions */ false);
    if (!manifest.is_object()) {
        ADD_FAILURE() << "the manifest " << Utf8(*manifestPath) << " is not a JSON object";
        return {};
    }
    EXPECT_EQ(manifest.value("name", ""), Utf8(hostName));
    EXPECT_EQ(manifest.value("type", ""), "stdio");
    EXPECT_EQ(manifest.value("allowed_origins", json::array()), json::array({ProductOrigin}));
    const std::wstring executable = Utf8ToWide(manifest.value("path", ""));
    // A relative "path" would be taken from the manifest's folder; ours is
    // always the full path, so a browser never depends on that rule.
    EXPECT_TRUE(std::filesystem::path(executable).is_absolute()) << Utf8(executable);
    return executable;
}

TEST_F(BrowserView, EachRegistrationStartsAHostThatAnswersAPing)
{
    // A space and letters outside the ANSI code page in the folder: the
    // manifest carries them as UTF-8 and the browser must find the program.
    for (const wchar_t* name : {L"Vid lark", L"Видларк приложение"}) {
        ForgetInstallations();
        const std::wstring folder = temp / name;
        SCOPED_TRACE(Utf8(folder));
        ASSERT_TRUE(Install(folder));

        for (std::size_t index = 0; index < HostKeys.size(); ++index) {
            const std::wstring& hostName = HostNames[index / 2];
            SCOPED_TRACE(Utf8(HostKeys[index]));
            const std::wstring executable = HostExecutable(HostKeys[index], hostName);
            ASSERT_FALSE(executable.empty());
            EXPECT_EQ(std::filesystem::path(executable), std::filesystem::path(folder) / L"Vidlark.exe");

            // Chrome and Edge pass the caller's origin and their window.
            HostProcess host(executable, {Utf8ToWide(ProductOrigin), L"--parent-window=0"});
            ASSERT_TRUE(host.Send(Frame(R"({"type":"ping","id":7})")));
            const std::optional<json> reply = host.ReadReply();
            ASSERT_TRUE(reply) << "no answer from " << Utf8(executable);
            EXPECT_EQ(*reply, json({{"type", "pong"}, {"id", 7}, {"version", VIDLARK_VERSION_TEXT}}));
            host.CloseInput();
            EXPECT_EQ(host.WaitForExit(), 0u);
        }
    }
}

}  // namespace
}  // namespace vidlark::test

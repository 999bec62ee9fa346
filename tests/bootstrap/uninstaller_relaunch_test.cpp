#include "bootstrap/uninstaller_relaunch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidlark {
namespace {

std::wstring Forward(std::vector<std::wstring> arguments)
{
    arguments.insert(arguments.begin(), L"C:\\Apps\\Vidlark\\VidlarkSetup.exe");
    std::vector<wchar_t*> argv;
    for (std::wstring& argument : arguments) {
        argv.push_back(argument.data());
    }
    return ForwardedUninstallArguments(static_cast<int>(argv.size()), argv.data(), 4242);
}

TEST(UninstallerRelaunch, ForwardsEverythingButTheOldPairAndAppendsTheNewOne)
{
    const struct {
        std::vector<std::wstring> arguments;
        std::wstring forwarded;
    } cases[] = {
        {{L"--uninstall", L"--dir", L"C:\\Vid lark", L"--silent"},
         L"--uninstall --dir \"C:\\Vid lark\" --silent --from-temp --wait-pid 4242"},
        // A stale pair is dropped with its value, whatever its case and place.
        {{L"--uninstall", L"--wait-pid", L"17", L"--dir", L"C:\\V"},
         L"--uninstall --dir C:\\V --from-temp --wait-pid 4242"},
        {{L"--WAIT-PID", L"17", L"--uninstall", L"--From-Temp"}, L"--uninstall --from-temp --wait-pid 4242"},
        {{L"--uninstall", L"--wait-pid"}, L"--uninstall --from-temp --wait-pid 4242"},
        // Unknown words and empty arguments go along unchanged, in order.
        {{L"--uninstall", L"/x", L"", L"--language", L"ru"},
         L"--uninstall /x \"\" --language ru --from-temp --wait-pid 4242"},
        // The copy writes the setup log the caller named.
        {{L"--uninstall", L"--log", L"C:\\Logs\\un install.log", L"--silent"},
         L"--uninstall --log \"C:\\Logs\\un install.log\" --silent --from-temp --wait-pid 4242"},
        // A folder ending in a backslash keeps it through the quoting.
        {{L"--dir", L"C:\\Vid lark\\"}, L"--dir \"C:\\Vid lark\\\\\" --from-temp --wait-pid 4242"},
        {{}, L" --from-temp --wait-pid 4242"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Forward(test.arguments), test.forwarded);
    }
}

}  // namespace
}  // namespace vidlark

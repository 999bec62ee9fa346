/*
 * Picks one of two roles from the command line: a host that answers messages over the standard
 * streams until the session ends, or a message box confirming the installation. The session's
 * result becomes the process exit code, and an exception that escapes either role ends as
 * HostExit::Failure.
 */
#include "app_version.h"
#include "host_session.h"
#include "launch_mode.h"
#include "standard_streams.h"

#include <windows.h>

#include <shellapi.h>  // needs windows.h first

#include <memory>
#include <string>
#include <vector>

namespace vidlark::app {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t** arguments) const { LocalFree(arguments); }
};
using ArgumentVector = std::unique_ptr<wchar_t*, LocalFreeDeleter>;

std::vector<std::wstring> ArgumentsAfterProgramName()
{
    int count = 0;
    const ArgumentVector arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    // With a count of 0 the range below would start past its end.
    if (!arguments || count < 1) {
        return {};
    }
    // The strings are copied here, before the deleter releases the whole argument block with one
    // LocalFree.
    return std::vector<std::wstring>(arguments.get() + 1, arguments.get() + count);
}

std::wstring InstalledNotice()
{
    // The empty wide literal makes the adjacent version literal wide too.
    const std::wstring version = L"" VIDLARK_VERSION_TEXT;
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN) {
        return L"Vidlark установлен.\n\nВерсия " + version +
               L". Vidlark работает вместе со своим расширением для браузера.";
    }
    return L"Vidlark is installed.\n\nVersion " + version + L". Vidlark works together with its browser extension.";
}

int Main()
{
    if (IsStartedAsBrowserHost(ArgumentsAfterProgramName())) {
        return static_cast<int>(RunHostSession(StandardStreamConnection()));
    }
    // Started from a shortcut or by the setup program: the work happens in the
    // browser, so the program only confirms that it is in place.
    MessageBoxW(/* hWnd */ nullptr, InstalledNotice().c_str(), L"Vidlark", MB_OK | MB_ICONINFORMATION);
    return 0;
}

}  // namespace
}  // namespace vidlark::app

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try {
        return vidlark::app::Main();
    } catch (...) {
        return static_cast<int>(vidlark::app::HostExit::Failure);
    }
}

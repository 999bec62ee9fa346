#include "bootstrap/errors.h"
#include "bootstrap/options.h"
#include "bootstrap/setup_path.h"
#include "bootstrap/uninstaller_relaunch.h"
#include "bootstrap/unique_handle.h"
#include "install/setup_job.h"
#include "ui/setup_window.h"

#include <shellapi.h>
#include <windows.h>

namespace vidlark {
namespace {

constexpr DWORD WaitPidTimeoutMs = 30000;

void WaitForProcess(uint32_t processId)
{
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, /* bInheritHandle */ FALSE, processId));
    if (process && process.Get() != INVALID_HANDLE_VALUE) {
        WaitForSingleObject(process.Get(), WaitPidTimeoutMs);
    }
}

int RunMode(HINSTANCE instance, UniqueArgumentVector& arguments, int argumentCount)
{
    Options options = ParseCommandLine(argumentCount, arguments.Get());
    if (options.waitPid != 0) {
        WaitForProcess(options.waitPid);
    }
    if (options.uninstall && !options.fromTemp) {
        // A running image cannot delete itself: a temporary copy uninstalls.
        return RelaunchUninstaller(argumentCount, arguments.Get());
    }
    arguments.Reset();

    if (options.silent) {
        try {
            return RunSetupJob(options, [](int, const std::wstring&) {});
        } catch (const BootstrapException& failure) {
            WriteErrorLog(failure.Message());
            return 1;
        }
    }
    options.silent = false;
    RunSetupWindow(instance, options);
    return 0;
}

void ShowFailure(const std::wstring& message)
{
    MessageBoxW(/* hWnd */ nullptr, message.c_str(), L"Vidlark Setup", MB_ICONERROR);
}

int Main(HINSTANCE instance)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    int argumentCount = 0;
    UniqueArgumentVector arguments(CommandLineToArgvW(GetCommandLineW(), &argumentCount));
    if (!arguments) {
        return 1;
    }
    try {
        return RunMode(instance, arguments, argumentCount);
    } catch (const BootstrapException& failure) {
        arguments.Reset();
        ShowFailure(failure.Message());
    } catch (...) {
        arguments.Reset();
        ShowFailure(L"Unexpected setup error.");
    }
    return 1;
}

}  // namespace
}  // namespace vidlark

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return vidlark::Main(instance);
}

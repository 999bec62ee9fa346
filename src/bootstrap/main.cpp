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
    // The wizard shows its own failures and ends with 0; a passive run ends
    // with the code of its run, as a silent one does.
    return RunSetupWindow(instance, options);
}

void ShowFailure(const std::wstring& message)
{
    MessageBoxW(/* hWnd */ nullptr, message.c_str(), L"Vidlark Setup", MB_ICONERROR);
}

// Looked up at run time: Windows before 10 version 1703 lacks the call, and
// an import of it would keep the program from starting there at all.
void BecomePerMonitorDpiAware()
{
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user32 = LoadLibraryExW(L"user32.dll", /* hFile */ nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const FARPROC address = user32 ? GetProcAddress(user32, "SetProcessDpiAwarenessContext") : nullptr;
    if (address) {
        // Through a plain function pointer type, which GCC accepts as a cast target.
        reinterpret_cast<SetContext>(reinterpret_cast<void (*)()>(address))(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
}

int Main(HINSTANCE instance)
{
    // Before anything else: DLLs load from the system folder only, never from
    // the folder the setup program was started from (a Downloads folder, or
    // the uninstaller copy's temporary folder). The DLLs that the loader
    // would look for there are delay-loaded, so none is resolved before this.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    BecomePerMonitorDpiAware();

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

#include "base/errors.h"
#include "base/options.h"
#include "bootstrap/result_channel.h"
#include "bootstrap/system_account.h"
#include "base/setup_log.h"
#include "base/setup_path.h"
#include "base/text_conversion.h"
#include "bootstrap/uninstaller_relaunch.h"
#include "base/unique_handle.h"
#include "install/install_location.h"
#include "base/product_identity.h"
#include "install/setup_job.h"
#include "payload/manifests.h"
#include "ui/setup_window.h"

#include <shellapi.h>
#include <windows.h>

#include <stdlib.h>

#include <exception>
#include <optional>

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

constexpr const wchar_t* UnexpectedFailure = L"Unexpected setup error.";

int FailSilently(const std::wstring& message)
{
    WriteErrorLog(message);
    LogSetupLine(L"Failed: " + message);
    return 1;
}

int RunSilentJob(const Options& options)
{
    const int code = RunSetupJob(options, [](int, const std::wstring&) {});
    LogSetupLine(L"Succeeded.");
    return code;
}

// The uninstaller copy of a silent uninstall whose first process waits for
// the result. That process runs from its image (normally the installed
// VidlarkSetup.exe) until it has the result, so the first run leaves that file
// and the manifests that list it; once the process has ended, a second run
// removes them.
int UninstallForWaitingProcess(Options options, const ResultChannel& channel)
{
    int result = 1;
    try {
        // Fixed for both runs: once the first has removed the entry that
        // records the folder, the second would otherwise fall back to the
        // default folder, which may hold another installation.
        options.installDir = ResolveInstallDirectory(options);
        options.waitPidAwaitsResult = true;
        result = RunSilentJob(options);
    } catch (const BootstrapException& failure) {
        FailSilently(failure.Message());
    } catch (const std::exception& error) {
        // The folder's resolution runs outside the job, which would have
        // turned this into its own failure.
        FailSilently(Utf8ToWideReplacing(error.what()));
    } catch (...) {
        FailSilently(UnexpectedFailure);
    }
    PostResult(channel, static_cast<DWORD>(result));
    if (result != 0) {
        return result;
    }
    WaitForProcess(options.waitPid);
    options.waitPidAwaitsResult = false;
    const std::wstring marker = InstallManifestPath(options.installDir, CurrentProduct().manifestPrefix);
    if (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return 0;  // nothing was held back
    }
    return RunSilentJob(options);
}

// Past the command line; `silent` decides only who hears of a failure.
int RunChosenMode(HINSTANCE instance, const Options& options, UniqueArgumentVector& arguments, int argumentCount)
{
    RefuseRunningAsSystemAccount();
    // A first process that waits for this copy's result does not end before
    // it has it: waiting for it here would only cost the full 30 seconds.
    std::optional<ResultChannel> awaitingFirstProcess;
    if (options.uninstall && options.fromTemp && options.silent && options.waitPid != 0) {
        awaitingFirstProcess = OpenResultChannel(options.waitPid);
    }
    if (options.waitPid != 0 && !awaitingFirstProcess) {
        WaitForProcess(options.waitPid);
    }
    if (options.uninstall && !options.fromTemp) {
        // A running image cannot delete itself: a temporary copy uninstalls.
        // A silent run waits for its result, since its exit code is the only
        // report a caller gets; the window shows its own.
        const int code = RelaunchUninstaller(argumentCount, arguments.Get(), options.silent);
        LogSetupLine(options.silent ? L"The temporary copy of the setup program ended the uninstall."
                                    : L"The uninstall goes on in a temporary copy of the setup program.");
        return code;
    }
    arguments.Reset();

    if (awaitingFirstProcess) {
        return UninstallForWaitingProcess(options, *awaitingFirstProcess);
    }
    if (options.silent) {
        return RunSilentJob(options);
    }
    Options windowOptions = options;
    windowOptions.silent = false;
    // The wizard shows its own failures and ends with 0; a passive run ends
    // with the code of its run, as a silent one does.
    return RunSetupWindow(instance, windowOptions);
}

int RunMode(HINSTANCE instance, UniqueArgumentVector& arguments, int argumentCount)
{
    const Options options = ParseCommandLine(argumentCount, arguments.Get());
    if (!options.silent) {
        return RunChosenMode(instance, options, arguments, argumentCount);
    }
    // A deployment tool waits for a silent run to end: past a readable command
    // line, nothing it does may stop at a box that nobody will answer. The
    // system's own boxes (no disk in a drive, a crash report) and the C
    // runtime's stay away too.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    _set_error_mode(_OUT_TO_STDERR);
    try {
        return RunChosenMode(instance, options, arguments, argumentCount);
    } catch (const BootstrapException& failure) {
        return FailSilently(failure.Message());
    } catch (...) {
        return FailSilently(UnexpectedFailure);
    }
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
        LogSetupLine(L"Failed: " + failure.Message());
        ShowFailure(failure.Message());
    } catch (...) {
        arguments.Reset();
        LogSetupLine(L"Failed: " + std::wstring(UnexpectedFailure));
        ShowFailure(UnexpectedFailure);
    }
    return 1;
}

int LoggedMain(HINSTANCE instance)
{
    LogSetupLine(L"Vidlark Setup " + CurrentProduct().version + L" started: " + GetCommandLineW());
    const int code = Main(instance);
    LogSetupLine(L"Exit code " + std::to_wstring(code));
    return code;
}

}  // namespace
}  // namespace vidlark

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return vidlark::LoggedMain(instance);
}

#include "base/error_log.h"
#include "base/errors.h"
#include "base/options.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/setup_run_lock.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "bootstrap/result_channel.h"
#include "bootstrap/system_account.h"
#include "bootstrap/uninstaller_relaunch.h"
#include "install/process_stop.h"
#include "install/setup_job.h"
#include "ui/setup_window.h"
#include "ui/unattended_folder_check.h"

#include <shellapi.h>
#include <windows.h>

#include <stdlib.h>

#include <exception>
#include <optional>

namespace vidlark {
namespace {

constexpr const wchar_t* UnexpectedFailure = L"Unexpected setup error.";

int FailSilently(const std::wstring& message, int exitCode = 1)
{
    WriteErrorLog(message);
    LogSetupLine(L"Failed: " + message);
    return exitCode;
}

int RunSilentJob(const Options& options, const HandOver& handOver = {})
{
    RefuseFolderOfUnattendedRun(options);
    const int code = RunSetupJob(options, [](int, const std::wstring&) {}, handOver);
    LogSetupLine(L"Succeeded.");
    return code;
}

// Nobody answers a question in these modes: a failure goes to the error log
// and the exit code only.
bool IsUnattended(const Options& options)
{
    return options.silent || options.passive;
}

RunLock TakeLockPart(RunLockPart part, const Options& options)
{
    return AcquireRunLock(part, options.language, [] { LogSetupLine(L"Waiting for another setup run to end"); });
}

int RunWindow(HINSTANCE instance, const Options& options, const HandOver& handOver = {})
{
    Options windowOptions = options;
    windowOptions.silent = false;
    // The wizard shows its own failures and ends with 0; a passive run ends
    // with the code of its run, as a silent one does.
    return RunSetupWindow(instance, windowOptions, handOver);
}

// The first process of an uninstall. A running image cannot delete itself:
// a temporary copy uninstalls. An unattended run works from its start: this
// process holds the run lock until the copy holds its own part, so that no
// other run slips in between, and waits for the copy's result, since its exit
// code is the only report a caller gets. The wizard's copy asks first and
// takes the lock only when the user starts the run, and shows its own result.
int HandOverUninstall(const Options& options, int argumentCount, wchar_t** arguments)
{
    if (!IsUnattended(options)) {
        RelaunchUninstaller(argumentCount, arguments);
        LogSetupLine(L"The uninstall goes on in a temporary copy of the setup program.");
        return 0;
    }
    const RunLock lock = TakeLockPart(RunLockPart::FirstProcess, options);
    const std::optional<DWORD> result = RelaunchUninstaller(argumentCount, arguments);
    if (!result) {
        // Killed, or ended by someone: whatever it did is unknown, so it did not succeed.
        throw BootstrapException(L"The uninstaller ended without reporting a result.");
    }
    LogSetupLine(L"The temporary copy of the setup program ended the uninstall.");
    return static_cast<int>(*result);
}

// The temporary copy of an uninstall whose first process waits on the result
// channel. That process runs from its image (normally the installed
// VidlarkSetup.exe) until it has the result; the uninstall flow renames that
// file away, posts the result once nothing of the installation is left, and
// deletes the file after the process has ended.
int UninstallForFirstProcess(HINSTANCE instance, const Options& options, const ResultChannel& channel)
{
    if (!IsUnattended(options)) {
        // The wizard's first process waits only for the hand-over, and has
        // ended before the window asks anything; the run takes the lock as
        // any wizard's run does.
        PostResult(channel, 0);
        WaitForProcessEnd(options.waitPid, WaitPidTimeoutMs);
        return RunWindow(instance, options);
    }
    int result = 1;
    try {
        const RunLock lock = TakeLockPart(RunLockPart::HandOver, options);
        const auto post = [&](int code) { PostResult(channel, static_cast<DWORD>(code)); };
        const HandOver handOver{/* runLockHeld */ true, {options.waitPid, post, /* jobFolder */ {}}};
        result = options.silent ? RunSilentJob(options, handOver) : RunWindow(instance, options, handOver);
    } catch (const BootstrapException& failure) {
        result = FailSilently(failure.Message(), failure.ExitCode());
    } catch (...) {
        result = FailSilently(UnexpectedFailure);
    }
    // Only when the run had not posted yet: after that, what is left to do
    // is this copy's own clean-up. The error log is written first, for the
    // first process's caller to read once it has the code.
    PostResult(channel, static_cast<DWORD>(result));
    return result;
}

// Past the command line; the mode decides only who hears of a failure.
int RunChosenMode(HINSTANCE instance, const Options& options, UniqueArgumentVector& arguments, int argumentCount)
{
    // A package manager that named a log reads that file alone: a run that
    // could not write it would leave it nothing to read.
    if (!options.logPath.empty() && !SetupLogFileChosen()) {
        throw BootstrapException(SetupLogRefusalSentence(options.logPath, options.language));
    }
    RefuseRunningAsSystemAccount();
    // A first process that waits for this copy's result does not end before
    // it has it: waiting for it here would only cost the full 30 seconds.
    std::optional<ResultChannel> firstProcess;
    if (options.uninstall && options.fromTemp && options.waitPid != 0) {
        firstProcess = OpenResultChannel(options.waitPid);
    }
    if (options.waitPid != 0 && !firstProcess) {
        WaitForProcessEnd(options.waitPid, WaitPidTimeoutMs);
    }
    if (options.uninstall && !options.fromTemp) {
        return HandOverUninstall(options, argumentCount, arguments.Get());
    }
    arguments.Reset();

    if (firstProcess) {
        return UninstallForFirstProcess(instance, options, *firstProcess);
    }
    if (options.silent) {
        return RunSilentJob(options);
    }
    return RunWindow(instance, options);
}

int RunMode(HINSTANCE instance, UniqueArgumentVector& arguments, int argumentCount)
{
    const Options options = ParseCommandLine(argumentCount, arguments.Get());
    if (!IsUnattended(options)) {
        return RunChosenMode(instance, options, arguments, argumentCount);
    }
    // A deployment tool waits for an unattended run to end: past a readable
    // command line, nothing it does may stop at a box that nobody will
    // answer. The system's own boxes (no disk in a drive, a crash report) and
    // the C runtime's stay away too.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    _set_error_mode(_OUT_TO_STDERR);
    try {
        return RunChosenMode(instance, options, arguments, argumentCount);
    } catch (const BootstrapException& failure) {
        return FailSilently(failure.Message(), failure.ExitCode());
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
        return failure.ExitCode();
    } catch (...) {
        arguments.Reset();
        LogSetupLine(L"Failed: " + std::wstring(UnexpectedFailure));
        ShowFailure(UnexpectedFailure);
    }
    return 1;
}

// The --log of the command line takes the run's lines from the first one
// on. A command line that does not parse, or a file that does not open,
// leaves the lines in the usual log; Main reports either.
void ChooseSetupLog()
{
    int argumentCount = 0;
    UniqueArgumentVector arguments(CommandLineToArgvW(GetCommandLineW(), &argumentCount));
    if (!arguments) {
        return;
    }
    try {
        const Options options = ParseCommandLine(argumentCount, arguments.Get());
        if (!options.logPath.empty()) {
            UseSetupLogFile(FullPathName(options.logPath));
        }
    } catch (...) {
        LogSetupLine(L"No setup log chosen: the command line or the --log path does not read");
    }
}

}  // namespace
}  // namespace vidlark

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // Before anything else: DLLs load from the system folder only, never from
    // the folder the setup program was started from (a Downloads folder, or
    // the uninstaller copy's temporary folder). The DLLs that the loader
    // would look for there are delay-loaded, so none is resolved before this.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    vidlark::ChooseSetupLog();
    vidlark::LogSetupLine(L"Vidlark Setup " + vidlark::CurrentProduct().version + L" started: " + GetCommandLineW());
    const int code = vidlark::Main(instance);
    vidlark::LogSetupLine(L"Exit code " + std::to_wstring(code));
    return code;
}

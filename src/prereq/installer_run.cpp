/*
 * Runs a program, waits for it to end and returns its exit code, sending its output to a log file
 * where possible. RunSetupProgram opens the log and the NUL device as inheritable handles, passes
 * them to the child as its standard streams, and keeps its own copies open until the child has
 * ended. Trouble with either handle only drops the redirection, whereas failing to start the
 * program or to read its result throws.
 */
#include "prereq/installer_run.h"

#include "base/errors.h"
#include "base/product_identity.h"
#include "base/quote_argument.h"
#include "base/unique_handle.h"

#include <windows.h>

namespace vidlark {

namespace {

constexpr DWORD TempPathLength = 260;

// The child can use a handle only if it was created inheritable, which the security attributes
// request here. An empty owner is returned on failure and left to the caller to judge.
UniqueFileHandle OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), /* lpSecurityDescriptor */ nullptr, /* bInheritHandle */ TRUE};
    return UniqueFileHandle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                        disposition, FILE_ATTRIBUTE_NORMAL, /* hTemplateFile */ nullptr));
}

UniqueFileHandle OpenRuntimeLog()
{
    wchar_t tempPath[TempPathLength] = {};
    const DWORD length = GetTempPathW(TempPathLength, tempPath);
    // GetTempPathW returns 0 on failure and the required size when the buffer is too small, so
    // both cases give up on the log. On success the path ends in a backslash, which is why the
    // name is appended directly.
    if (length == 0 || length >= TempPathLength) {
        return {};
    }
    return OpenInheritable(std::wstring(tempPath, length) + RuntimeLogName, GENERIC_WRITE, CREATE_ALWAYS);
}

}  // namespace

unsigned long RunSetupProgram(const std::wstring& programPath, const std::wstring& arguments)
{
    const UniqueFileHandle log = OpenRuntimeLog();
    const UniqueFileHandle nullDevice = OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);

    // Quoted because no application name is passed below: Windows takes the program from the first
    // token, and a space in the path would otherwise split it.
    std::wstring commandLine = QuoteArgument(programPath);
    if (!arguments.empty()) {
        commandLine += L" " + arguments;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // STARTF_USESTDHANDLES replaces all three streams at once, so it is used only when both
    // handles are there.
    const bool redirect = log && nullDevice;
    if (redirect) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullDevice.Get();
        startup.hStdOutput = log.Get();
        startup.hStdError = log.Get();
    }
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    // Handle inheritance is switched on only together with the redirection.
    if (!CreateProcessW(/* lpApplicationName */ nullptr, commandLine.data(), /* lpProcessAttributes */ nullptr,
                        /* lpThreadAttributes */ nullptr, /* bInheritHandles */ redirect, /* dwCreationFlags */ 0,
                        /* lpEnvironment */ nullptr, /* lpCurrentDirectory */ nullptr, &startup, &started)) {
        ThrowLastError(L"Could not start setup");
    }
    const UniqueKernelHandle process(started.hProcess);
    // The thread handle is not used; owning it makes sure it is closed.
    const UniqueKernelHandle thread(started.hThread);

    WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process.Get(), &exitCode)) {
        ThrowLastError(L"Could not read setup result");
    }
    return exitCode;
}

}  // namespace vidlark

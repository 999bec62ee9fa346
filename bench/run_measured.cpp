// Starts a command line, waits for it, and prints its wall time and the most
// private memory it held.
//
// What Wine 8 reports for another process, as observed: PrivateUsage is
// always 0; PeakPagefileUsage is the Linux process's resident anonymous
// memory (RssAnon + VmSwap) at the moment of the call, not a peak; after the
// process has ended it is 0 or the last value, depending on timing. So both
// counters are sampled every millisecond while the process runs and the
// largest samples are printed; the values read once after the exit, before the
// handle is closed, are printed too, for comparison on Windows.
//
//   run_measured.exe COMMAND-LINE...
#include "base/quote_argument.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: run_measured.exe COMMAND-LINE...\n");
        return 2;
    }
    std::wstring commandLine;
    for (int index = 1; index < argc; ++index) {
        commandLine += (index > 1 ? L" " : L"") + vidlark::QuoteArgument(argv[index]);
    }

    // The child writes to this program's output (copy_tree prints its times).
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(/* lpApplicationName */ nullptr, commandLine.data(), /* lpProcessAttributes */ nullptr,
                        /* lpThreadAttributes */ nullptr, /* bInheritHandles */ TRUE, /* dwCreationFlags */ 0,
                        /* lpEnvironment */ nullptr, /* lpCurrentDirectory */ nullptr, &startup, &process)) {
        std::fwprintf(stderr, L"could not start %ls (%lu)\n", commandLine.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);

    SIZE_T sampledPrivate = 0;
    SIZE_T sampledPeakPagefile = 0;
    unsigned samples = 0;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
        if (GetProcessMemoryInfo(process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof(counters))) {
            sampledPrivate = std::max(sampledPrivate, counters.PrivateUsage);
            sampledPeakPagefile = std::max(sampledPeakPagefile, counters.PeakPagefileUsage);
            ++samples;
        }
    }
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    PROCESS_MEMORY_COUNTERS_EX atExit{};
    GetProcessMemoryInfo(process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&atExit), sizeof(atExit));
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);

    std::fflush(stdout);
    std::printf("exit=%lu elapsed_ms=%.0f samples=%u max_private_bytes=%zu max_peak_pagefile_bytes=%zu "
                "after_exit_private_bytes=%zu after_exit_peak_pagefile_bytes=%zu\n",
                exitCode, elapsedMs, samples, sampledPrivate, sampledPeakPagefile, atExit.PrivateUsage,
                atExit.PeakPagefileUsage);
    return 0;
}

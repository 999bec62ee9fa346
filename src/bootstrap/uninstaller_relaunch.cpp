#include "bootstrap/uninstaller_relaunch.h"

#include "base/errors.h"
#include "base/options.h"
#include "base/path_text.h"
#include "base/quote_argument.h"
#include "bootstrap/result_channel.h"
#include "base/setup_path.h"
#include "base/unique_handle.h"
#include "base/product_identity.h"

#include <windows.h>


namespace vidlark {

std::wstring ForwardedUninstallArguments(int argc, wchar_t** argv, uint32_t processId)
{
    std::wstring forwarded;
    for (int index = 1; index < argc; ++index) {
        const std::wstring_view argument = argv[index];
        if (CommandWordEquals(argument, L"--from-temp")) {
            continue;
        }
        if (CommandWordEquals(argument, L"--wait-pid")) {
            ++index;  // its value would make the copy wait for a process long gone
            continue;
        }
        if (!forwarded.empty()) {
            forwarded += L' ';
        }
        forwarded += QuoteArgument(std::wstring(argument));
    }
    return forwarded + L" --from-temp --wait-pid " + std::to_wstring(processId);
}

std::optional<DWORD> RelaunchUninstaller(int argc, wchar_t** argv)
{
    const std::wstring copyPath = JoinPath(CreateTempSetupFolder(), UninstallerCopyName);
    if (!CopyFileW(GetSetupPath().c_str(), copyPath.c_str(), /* bFailIfExists */ FALSE)) {
        ThrowLastError(L"Could not prepare the uninstaller");
    }
    std::wstring commandLine =
        QuoteArgument(copyPath) + L" " + ForwardedUninstallArguments(argc, argv, GetCurrentProcessId());
    // Before the copy starts: it looks for the channel first thing, to learn
    // that it must not wait for this process to end.
    const ResultChannel channel = CreateResultChannel(GetCurrentProcessId());

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(/* lpApplicationName */ nullptr, commandLine.data(), /* lpProcessAttributes */ nullptr,
                        /* lpThreadAttributes */ nullptr, /* bInheritHandles */ FALSE, /* dwCreationFlags */ 0,
                        /* lpEnvironment */ nullptr, /* lpCurrentDirectory */ nullptr, &startup, &started)) {
        ThrowLastError(L"Could not start the uninstaller");
    }
    UniqueKernelHandle thread(started.hThread);
    UniqueKernelHandle process(started.hProcess);
    return WaitForResult(channel, process.Get());
}

}  // namespace vidlark

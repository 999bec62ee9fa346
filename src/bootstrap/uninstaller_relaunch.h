#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vidlark {

// The arguments after the program name, quoted and joined by single spaces,
// without "--from-temp" and without "--wait-pid" and its value, followed by
// " --from-temp --wait-pid <processId>".
std::wstring ForwardedUninstallArguments(int argc, wchar_t** argv, uint32_t processId);

// Copies the running executable into this process's temporary setup folder,
// starts the copy with the forwarded arguments and waits for the result it
// posts: the run's exit code (an uninstall in the wizard posts 0 as soon as
// it has taken over). Nothing when the copy ended without posting one. The
// copy removes what this process kept in use once it has ended.
std::optional<DWORD> RelaunchUninstaller(int argc, wchar_t** argv);

}  // namespace vidlark

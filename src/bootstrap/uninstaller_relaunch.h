#pragma once

#include <cstdint>
#include <string>

namespace vidlark {

// The arguments after the program name, quoted and joined by single spaces,
// without "--from-temp" and without "--wait-pid" and its value, followed by
// " --from-temp --wait-pid <processId>".
std::wstring ForwardedUninstallArguments(int argc, wchar_t** argv, uint32_t processId);

// Copies the running executable into this process's temporary setup folder
// and starts the copy with the forwarded arguments. Without `awaitResult` the
// copy waits for this process to end and then uninstalls, and this returns 0
// once the copy runs. With it, this waits for the copy's result and returns
// that, so that a failed uninstall is not reported as a success; the copy
// then removes what this process kept in use once it has ended.
int RelaunchUninstaller(int argc, wchar_t** argv, bool awaitResult);

}  // namespace vidlark

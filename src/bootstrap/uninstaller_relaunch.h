#pragma once

#include <cstdint>
#include <string>

namespace vidlark {

// The arguments after the program name, quoted and joined by single spaces,
// without "--from-temp" and without "--wait-pid" and its value, followed by
// " --from-temp --wait-pid <processId>".
std::wstring ForwardedUninstallArguments(int argc, wchar_t** argv, uint32_t processId);

// Copies the running executable into this process's temporary setup folder
// and starts the copy with the forwarded arguments; the copy waits for this
// process to end and then uninstalls. Returns 0 once the copy runs.
int RelaunchUninstaller(int argc, wchar_t** argv);

}  // namespace vidlark

#pragma once

#include <cstdint>
#include <windows.h>

#include <string>
#include <string_view>

namespace vidlark {

// Ends every running copy of the current or the legacy application whose
// executable lies directly in `folder`, waiting up to 10 s for each. Nothing
// here fails: a process that cannot be opened, read or ended is left. This
// process and `sparedProcessId` (the one it was started by, through
// --wait-pid; 0 for none) are never ended.
void StopRunningApplications(const std::wstring& folder, uint32_t sparedProcessId = 0);

// The full image path of a running process, or empty when it cannot be read.
std::wstring ProcessImagePath(uint32_t processId);

// Whether a process's executable file name is the current or the legacy
// application's, ignoring letter case.
bool IsApplicationExecutableName(std::wstring_view executableName);

// Whether the full image path of a process names a file directly in `folder`
// (not in a subfolder), ignoring letter case and a trailing separator on
// either side. Existing folders compare by their long forms, so 8.3 short
// names on either side match too.
bool IsDirectlyInFolder(std::wstring_view imagePath, std::wstring_view folder);

// How long a run waits for the process that --wait-pid names to end.
inline constexpr DWORD WaitPidTimeoutMs = 30000;

// Waits up to `timeoutMs` for the process to end; one that cannot be opened
// (gone already, or not ours to watch) is not waited for.
void WaitForProcessEnd(uint32_t processId, DWORD timeoutMs);

// Terminates the process and waits up to `timeoutMs` for it to have ended.
void EndProcessAndWait(HANDLE process, DWORD timeoutMs);

}  // namespace vidlark

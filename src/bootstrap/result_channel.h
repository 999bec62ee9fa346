#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <optional>

namespace vidlark {

// How an uninstall's temporary copy hands its exit code to the first
// process, which waits for it and exits with it. Both named objects carry the
// first process's id, which the copy knows from --wait-pid.
struct ResultChannel {
    UniqueKernelHandle mapping;  // one 32-bit exit code
    UniqueKernelHandle posted;   // manual-reset event, set once the code is in
};

// Made by the first process before it starts the copy. An object of either
// name that already exists belongs to someone else and is refused. Throws
// "Could not start the uninstaller: <system text>".
ResultChannel CreateResultChannel(uint32_t firstProcessId);

// The channel of a first process that waits for this copy's result; nothing
// when that process made none (a copy started by hand, or by an older
// version).
std::optional<ResultChannel> OpenResultChannel(uint32_t firstProcessId);

// Stores the code and wakes the first process, unless a code was posted
// already: the first one is the answer. Failures are passed over, since the
// first process then still learns the copy's exit code.
void PostResult(const ResultChannel& channel, DWORD exitCode);

// The code the copy posted; nothing when it ended without posting one: its
// own exit code says nothing then (a copy ended from outside may give 0).
std::optional<DWORD> WaitForResult(const ResultChannel& channel, HANDLE copyProcess);

}  // namespace vidlark

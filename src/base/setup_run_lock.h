#pragma once

#include "base/unique_handle.h"

#include <functional>
#include <string>
#include <vector>

namespace vidlark {

// What a run returns when another setup run of this user kept going for the
// whole wait: the code Windows installers use for "another installation is in
// progress", which deployment tools know to retry later.
inline constexpr int AnotherSetupRunningExitCode = 1618;

// Long enough for an install of the payload to end under load; the runtime
// download of a first install can take longer, and a deployment tool then
// retries.
inline constexpr unsigned long RunLockWaitMs = 60000;

// One setup run per user at a time: the installation folder aside, the legacy
// data, the one Add/Remove Programs entry and the shortcuts are the user's,
// so runs into two folders collide as well. The lock is two named mutexes,
// held only while a run works, never while a window waits for its user.
// Every run that does its own work holds both. The first process of an
// unattended uninstall holds the run mutex until its temporary copy has
// reported; the copy holds the hand-over mutex from its start until it has
// deleted what the first process kept in use, after that process has gone. A
// run that finds the run mutex free then still waits for the copy, and the
// copy never waits for its own first process. An uninstall in the wizard
// hands over before it asks anything: neither of its processes holds a part,
// and its run takes both when the user starts it, as any wizard's run does.
enum class RunLockPart {
    Whole,         // the run mutex, then the hand-over mutex
    FirstProcess,  // the run mutex alone
    HandOver,      // the hand-over mutex alone
};

inline void ReleaseAndCloseMutex(HANDLE mutex)
{
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}
// A mutex belongs to the thread that took it: release it on that thread.
using HeldMutex = UniqueHandle<HANDLE, ReleaseAndCloseMutex>;

struct RunLock {
    std::vector<HeldMutex> held;
};

// Takes `part` of the lock, waiting up to RunLockWaitMs in all; `waiting` is
// called once, before the first wait. A mutex whose holder was killed is
// taken, not refused. Throws BootstrapException "Another Vidlark setup is
// running." (Russian for "ru") with exit code 1618 when the time runs out.
RunLock AcquireRunLock(RunLockPart part, const std::wstring& language, const std::function<void()>& waiting);

// What a run shows while it waits for the lock.
std::wstring WaitingForRunLockText(const std::wstring& language);

}  // namespace vidlark

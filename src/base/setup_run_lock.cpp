#include "base/setup_run_lock.h"

#include "base/errors.h"

namespace vidlark {

namespace {

// "Local\": the runs of one user share a session; the folders and keys that
// the lock guards are that user's.
constexpr const wchar_t* RunMutexName = L"Local\\VidlarkSetupRun";
constexpr const wchar_t* HandOverMutexName = L"Local\\VidlarkSetupRunHandOver";

std::vector<const wchar_t*> MutexNames(RunLockPart part)
{
    switch (part) {
    case RunLockPart::Whole:
        return {RunMutexName, HandOverMutexName};
    case RunLockPart::FirstProcess:
        return {RunMutexName};
    case RunLockPart::HandOver:
        return {HandOverMutexName};
    }
    return {};
}

bool IsRussian(const std::wstring& language)
{
    return language == L"ru";
}

}  // namespace

std::wstring WaitingForRunLockText(const std::wstring& language)
{
    return IsRussian(language) ? L"Жду, пока закончится другая установка Vidlark..."
                               : L"Waiting for another Vidlark setup to finish...";
}

RunLock AcquireRunLock(RunLockPart part, const std::wstring& language, const std::function<void()>& waiting)
{
    const ULONGLONG deadline = GetTickCount64() + RunLockWaitMs;
    bool told = false;
    RunLock lock;
    for (const wchar_t* name : MutexNames(part)) {
        UniqueKernelHandle mutex(CreateMutexW(/* lpMutexAttributes */ nullptr, /* bInitialOwner */ FALSE, name));
        if (!mutex) {
            ThrowLastError(L"Could not create the setup lock");
        }
        DWORD result = WaitForSingleObject(mutex.Get(), 0);
        if (result == WAIT_TIMEOUT) {
            if (!told && waiting) {
                told = true;
                waiting();
            }
            const ULONGLONG now = GetTickCount64();
            result = WaitForSingleObject(mutex.Get(), now < deadline ? static_cast<DWORD>(deadline - now) : 0);
        }
        if (result == WAIT_TIMEOUT) {
            throw BootstrapException(IsRussian(language) ? L"Уже выполняется другая установка Vidlark."
                                                         : L"Another Vidlark setup is running.",
                                     AnotherSetupRunningExitCode);
        }
        // WAIT_ABANDONED: the holder was killed; what it left is for this run
        // to finish, as any run finishes an interrupted one.
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
            ThrowLastError(L"Could not take the setup lock");
        }
        lock.held.emplace_back(mutex.Release());
    }
    return lock;
}

}  // namespace vidlark

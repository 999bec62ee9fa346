#include "install/process_stop.h"

#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/unique_handle.h"
#include "base/product_identity.h"

#include <windows.h>

#include <tlhelp32.h>

namespace vidlark {

namespace {

constexpr DWORD ImagePathBufferLength = 32768;
constexpr DWORD TerminationWaitMs = 10000;

// The process's image path in Win32 form, or empty when it cannot be read.
std::wstring ImagePathOf(HANDLE process)
{
    std::wstring buffer(ImagePathBufferLength, L'\0');
    DWORD length = ImagePathBufferLength;
    if (!QueryFullProcessImageNameW(process, /* dwFlags */ 0, buffer.data(), &length)) {
        return {};
    }
    buffer.resize(length);
    return buffer;
}

void StopIfInFolder(DWORD processId, const std::wstring& folder)
{
    // Another user's or an elevated process, or one that has just ended,
    // cannot be opened; it is none of this installation's business.
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                                           /* bInheritHandle */ FALSE, processId));
    if (!process) {
        return;
    }
    const std::wstring imagePath = ImagePathOf(process.Get());
    if (imagePath.empty() || !IsDirectlyInFolder(imagePath, folder)) {
        return;
    }
    EndProcessAndWait(process.Get(), TerminationWaitMs);
}

// The long form of a path that exists, so that a folder reached through its
// 8.3 short name ("C:\Apps\VIDL~ABP") matches its long name; the text as
// given when it has none (a folder that no longer exists).
std::wstring LongPathForm(std::wstring_view path)
{
    const std::wstring text(path);
    const DWORD needed = GetLongPathNameW(text.c_str(), /* lpszLongPath */ nullptr, 0);
    if (needed == 0) {
        return text;
    }
    std::wstring buffer(needed, L'\0');
    const DWORD length = GetLongPathNameW(text.c_str(), buffer.data(), needed);
    if (length == 0 || length >= needed) {
        return text;
    }
    buffer.resize(length);
    return buffer;
}

}  // namespace

std::wstring ProcessImagePath(uint32_t processId)
{
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, /* bInheritHandle */ FALSE, processId));
    return process ? ImagePathOf(process.Get()) : std::wstring();
}

void WaitForProcessEnd(uint32_t processId, DWORD timeoutMs)
{
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, /* bInheritHandle */ FALSE, processId));
    if (process && process.Get() != INVALID_HANDLE_VALUE) {
        WaitForSingleObject(process.Get(), timeoutMs);
    }
}

void EndProcessAndWait(HANDLE process, DWORD timeoutMs)
{
    // Windows keeps the image of a terminated process locked until it has
    // really ended; copying over it or removing it before then fails.
    TerminateProcess(process, /* uExitCode */ 0);
    WaitForSingleObject(process, timeoutMs);
}

bool IsApplicationExecutableName(std::wstring_view executableName)
{
    return SamePathText(executableName, CurrentProduct().executableName) ||
           SamePathText(executableName, LegacyProduct().executableName);
}

bool IsDirectlyInFolder(std::wstring_view imagePath, std::wstring_view folder)
{
    size_t lastSeparator = imagePath.size();
    while (lastSeparator > 0 && !IsPathSeparator(imagePath[lastSeparator - 1])) {
        --lastSeparator;
    }
    if (lastSeparator == 0) {
        return false;
    }
    // The parent keeps its separator here so that a drive root stays "C:\";
    // the comparison drops it everywhere else.
    const std::wstring_view parent = imagePath.substr(0, lastSeparator);
    if (SameFolderText(parent, folder)) {
        return true;
    }
    return !folder.empty() && SameFolderText(LongPathForm(parent), LongPathForm(folder));
}

void StopRunningApplications(const std::wstring& folder, uint32_t sparedProcessId)
{
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, /* th32ProcessID */ 0));
    if (!snapshot) {
        return;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        // A setup program renamed to the application's name and run from the
        // folder would end itself, or the first process of an uninstall that
        // waits for this one, and leave nothing done behind an exit code of 0.
        if (IsApplicationExecutableName(entry.szExeFile) && entry.th32ProcessID != GetCurrentProcessId() &&
            (sparedProcessId == 0 || entry.th32ProcessID != sparedProcessId)) {
            StopIfInFolder(entry.th32ProcessID, folder);
        }
    }
}

}  // namespace vidlark

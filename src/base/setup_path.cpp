#include "base/setup_path.h"

#include "base/errors.h"
#include "base/path_text.h"
#include "base/unique_handle.h"
#include "base/product_identity.h"

#include <windows.h>

#include <vector>

namespace vidlark {

namespace {

constexpr DWORD PathBufferLength = 32768;
// Names taken already, each planted or left by another run, before giving up.
constexpr unsigned MaxSetupFolderAttempts = 1000;

// Empty when GetTempPathW fails or the path does not fit the buffer.
std::wstring QueryTempPath()
{
    std::vector<wchar_t> buffer(PathBufferLength, L'\0');
    const DWORD length = GetTempPathW(PathBufferLength, buffer.data());
    if (length == 0 || length >= PathBufferLength) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

}  // namespace

std::wstring GetSetupPath()
{
    std::vector<wchar_t> buffer(PathBufferLength, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), PathBufferLength);
    if (length == 0 || length >= PathBufferLength) {
        ThrowLastError(L"Could not determine setup path");
    }
    return std::wstring(buffer.data(), length);
}

std::wstring GetTempFolderPath(const std::wstring& context)
{
    std::wstring path = QueryTempPath();
    if (path.empty()) {
        ThrowLastError(context);
    }
    return path;
}

std::wstring CreateTempSetupFolder()
{
    const std::wstring first = GetTempFolderPath(L"Could not determine the temporary folder") + TempFolderPrefix +
                               std::to_wstring(GetCurrentProcessId());
    // Only a folder made here is the run's: one that is already there (a
    // user's, a link, or one planted under a process id that is easy to
    // guess) is passed over, since the job deletes its folder with all it
    // holds at the end.
    for (unsigned attempt = 0; attempt < MaxSetupFolderAttempts; ++attempt) {
        const std::wstring folder = attempt == 0 ? first : first + L"-" + std::to_wstring(attempt);
        if (!CreateDirectoryW(folder.c_str(), /* lpSecurityAttributes */ nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) {
                continue;
            }
            ThrowLastError(L"Could not create the temporary setup folder");
        }
        // The mark tells a later run's clean-up that a run made this folder.
        UniqueFileHandle mark(CreateFileW(JoinPath(folder, SetupFolderMarkName).c_str(), GENERIC_WRITE,
                                          /* dwShareMode */ 0, /* lpSecurityAttributes */ nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, /* hTemplateFile */ nullptr));
        if (!mark) {
            const DWORD error = GetLastError();
            RemoveDirectoryW(folder.c_str());
            SetLastError(error);
            ThrowLastError(L"Could not create the temporary setup folder");
        }
        return folder;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    ThrowLastError(L"Could not create the temporary setup folder");
}

}  // namespace vidlark

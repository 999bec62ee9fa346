#include "base/setup_path.h"

#include "base/errors.h"
#include "base/log_file.h"
#include "base/unique_handle.h"
#include "base/product_identity.h"

#include <windows.h>

#include <vector>

namespace vidlark {

namespace {

constexpr DWORD PathBufferLength = 32768;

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
    const std::wstring folder = GetTempFolderPath(L"Could not determine the temporary folder") + TempFolderPrefix +
                                std::to_wstring(GetCurrentProcessId());
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
        return folder;
    }
    // Only a real folder of that name is taken: a file would be deleted by the
    // job's clean-up, and a folder link would have the job write and delete
    // wherever it points.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        SetLastError(error);
        ThrowLastError(L"Could not create the temporary setup folder");
    }
    return folder;
}

void WriteErrorLog(const std::wstring& message)
{
    const std::wstring folder = LogFolderPath();
    if (folder.empty()) {
        return;
    }
    // Replaced whole, but never through a link: creating it "always" would
    // empty whatever file a link at its name leads to.
    UniqueFileHandle file = OpenLogFile(folder + ErrorLogName, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ);
    if (!file || !SetEndOfFile(file.Get())) {
        return;
    }
    const wchar_t byteOrderMark = 0xFEFF;
    DWORD written = 0;
    WriteFile(file.Get(), &byteOrderMark, sizeof(byteOrderMark), &written, nullptr);
    WriteFile(file.Get(), message.data(), static_cast<DWORD>(message.size() * sizeof(wchar_t)), &written, nullptr);
}

}  // namespace vidlark

/*
 * Tests a path through the standard library and resolves one through an open handle: FinalPathName
 * opens the path, and FinalPathOf reads the final name from that handle.
 */
#include "base/file_system.h"

#include "base/unique_handle.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace vidlark {

namespace {

constexpr DWORD PathBufferLength = 32768;

}  // namespace

bool PathExists(const std::wstring& path)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // A missing file sets no error and gives false; only a failed test throws.
    if (error) {
        throw std::filesystem::filesystem_error("exists", path, error);
    }
    return exists;
}

std::wstring FinalPathOf(HANDLE handle)
{
    std::vector<wchar_t> buffer(PathBufferLength, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), PathBufferLength, FILE_NAME_NORMALIZED);
    // A buffer too small returns the size needed, so a length at or past its end means nothing was
    // written.
    if (length == 0 || length >= PathBufferLength) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

std::wstring FinalPathName(const std::wstring& path)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    UniqueFileHandle opened(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        /* lpSecurityAttributes */ nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        /* hTemplateFile */ nullptr));
    return opened ? FinalPathOf(opened.Get()) : std::wstring();
}

}  // namespace vidlark

#include "base/folder_removal.h"

#include "base/name_replacement.h"
#include "base/path_text.h"
#include "base/unique_handle.h"

#include <windows.h>

namespace vidlark {

namespace {

bool RemoveEntry(const std::wstring& path, DWORD attributes);

bool RemoveChildren(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry));
    if (!search) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    bool removedAll = true;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            removedAll = RemoveEntry(JoinPath(folder, name), entry.dwFileAttributes) && removedAll;
        }
    } while (FindNextFileW(search.Get(), &entry));
    return removedAll;
}

bool RemoveEntry(const std::wstring& path, DWORD attributes)
{
    // Only the name: under Wine a link to a file lists as a plain file, and
    // deleting it by name would delete the file it leads to.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return RemoveFileName(path);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The standard library's remove_all walks into folder links here and
    // empties their targets; a link is only ever removed itself.
    const bool childrenRemoved = link || RemoveChildren(path);
    return RemoveDirectoryW(path.c_str()) != FALSE && childrenRemoved;
}

}  // namespace

bool RemoveFolderTree(const std::wstring& folder)
{
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    return RemoveEntry(folder, attributes);
}

}  // namespace vidlark

#include "base/name_replacement.h"

#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/path_text.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

namespace vidlark {

namespace {

// Resolving a folder costs about as much as writing a small file, and one
// operation names files of the same few folders over and over, in no
// particular order (the payload's files come by kind, not by folder, and on
// several threads): every folder resolved is kept for the run. A folder
// replaced by a link since only makes the comparison fail, which is the safe
// answer; a folder that could not be resolved is tried again next time.
std::wstring FinalFolderPath(const std::wstring& folder)
{
    static std::mutex lock;
    static std::unordered_map<std::wstring, std::wstring> finalPaths;
    {
        const std::lock_guard held(lock);
        if (const auto known = finalPaths.find(folder); known != finalPaths.end()) {
            return known->second;
        }
    }
    std::wstring finalPath = FinalPathName(folder);
    if (!finalPath.empty()) {
        const std::lock_guard held(lock);
        finalPaths.emplace(folder, finalPath);
    }
    return finalPath;
}

UniqueFileHandle OpenWithoutFollowing(const std::wstring& path, DWORD access)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself on Windows; Wine
    // ignores it for a link to a file, which IsTheNamedEntry then catches.
    return UniqueFileHandle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        /* lpSecurityAttributes */ nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                        /* hTemplateFile */ nullptr));
}

// A name whose removal would reach another file (a link under Wine, where
// deleting or renaming the name acts on what it leads to), or that dangles:
// a new empty file of this run's is renamed over it, which replaces the entry
// itself and leaves what it led to alone, and then goes. The new file lies
// beside the name, since a rename stays on one volume.
bool ReplaceNameAndRemove(const std::wstring& path)
{
    const std::wstring stem = path + L".vidlark-unlink-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        const std::wstring scratch = stem + std::to_wstring(attempt);
        UniqueFileHandle made(CreateFileW(scratch.c_str(), GENERIC_WRITE, /* dwShareMode */ 0,
                                          /* lpSecurityAttributes */ nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                          /* hTemplateFile */ nullptr));
        if (!made) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) {
                continue;  // a name of someone else's, or a dangling link: never ours to take
            }
            return false;
        }
        made.Reset();
        if (!MoveFileExW(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            const DWORD error = GetLastError();
            DeleteFileW(scratch.c_str());
            SetLastError(error);
            return false;
        }
        return DeleteFileW(path.c_str()) != FALSE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

}  // namespace

bool IsTheNamedEntry(HANDLE opened, const std::wstring& path)
{
    size_t nameStart = path.size();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1])) {
        --nameStart;
    }
    if (nameStart == 0 || nameStart == path.size()) {
        return false;
    }
    const std::wstring folderPath = FinalFolderPath(path.substr(0, nameStart));
    const std::wstring entryPath = FinalPathOf(opened);
    return !folderPath.empty() && !entryPath.empty() &&
           SamePathText(entryPath, JoinPath(folderPath, std::wstring_view(path).substr(nameStart)));
}

bool RemoveFileName(const std::wstring& path)
{
    UniqueFileHandle opened = OpenWithoutFollowing(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!opened) {
        const DWORD error = GetLastError();
        // A dangling link is not found either: it leads to nothing that could
        // be harmed, and CreateFileAfresh replaces it when it needs the name.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return true;
        }
        SetLastError(error);
        return false;
    }
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(opened.Get(), FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(opened.Get(), FileStandardInfo, &standard, sizeof(standard))) {
        return false;
    }
    const bool link = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (standard.Directory) {
        // Only an empty folder goes; a folder link is removed itself, as
        // Windows removes links (Wine cannot, and says so).
        opened.Reset();
        return RemoveDirectoryW(path.c_str()) != FALSE;
    }
    if (!link && !IsTheNamedEntry(opened.Get(), path)) {
        opened.Reset();
        return ReplaceNameAndRemove(path);
    }
    // Windows refuses to delete a read-only file. The flag belongs to the
    // file, not the name: when the file keeps other names, or stays, it
    // gets the flag back.
    const bool readOnly = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) {
        FILE_BASIC_INFO writable = basic;
        writable.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
        if (writable.FileAttributes == 0) {
            writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        SetFileInformationByHandle(opened.Get(), FileBasicInfo, &writable, sizeof(writable));
    }
    if (!readOnly || standard.NumberOfLinks == 1) {
        opened.Reset();  // on Windows a name open here would stay pending deletion until closed
    }
    const bool removed = DeleteFileW(path.c_str()) != FALSE;
    const DWORD error = GetLastError();
    if (readOnly && (!removed || standard.NumberOfLinks > 1)) {
        if (!opened) {
            opened = OpenWithoutFollowing(path, FILE_WRITE_ATTRIBUTES);
        }
        if (opened) {
            SetFileInformationByHandle(opened.Get(), FileBasicInfo, &basic, sizeof(basic));
        }
    }
    SetLastError(error);
    return removed;
}

void RemoveFileNameOrThrow(const std::wstring& path)
{
    if (!RemoveFileName(path)) {
        throw std::filesystem::filesystem_error(
            "cannot remove", std::filesystem::path(path),
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
}

void ClearReadOnlyOfOwnName(const std::wstring& path)
{
    UniqueFileHandle opened = OpenWithoutFollowing(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    FILE_BASIC_INFO basic{};
    if (!opened || !GetFileInformationByHandleEx(opened.Get(), FileBasicInfo, &basic, sizeof(basic)) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0 ||
        (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !IsTheNamedEntry(opened.Get(), path)) {
        return;
    }
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    SetFileInformationByHandle(opened.Get(), FileBasicInfo, &basic, sizeof(basic));
}

UniqueFileHandle CreateFileAfresh(const std::wstring& path, DWORD access, DWORD shareMode)
{
    // The file itself, under its only name: emptied and written in place, as
    // a reader that shares it (a scanner, a viewer) expects; a name taken
    // away under such a reader would stay pending deletion, and no new file
    // could have it until the reader lets go.
    UniqueFileHandle existing(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, shareMode,
                                          /* lpSecurityAttributes */ nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          /* hTemplateFile */ nullptr));
    if (existing) {
        FILE_BASIC_INFO basic{};
        FILE_STANDARD_INFO standard{};
        if (!GetFileInformationByHandleEx(existing.Get(), FileBasicInfo, &basic, sizeof(basic)) ||
            !GetFileInformationByHandleEx(existing.Get(), FileStandardInfo, &standard, sizeof(standard))) {
            return {};
        }
        if (standard.Directory) {
            SetLastError(ERROR_ACCESS_DENIED);  // a folder is never replaced by a file
            return {};
        }
        if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && standard.NumberOfLinks == 1 &&
            IsTheNamedEntry(existing.Get(), path)) {
            // As a file made new would be: empty, and without the hidden or
            // system flag that an earlier hand gave it.
            FILE_BASIC_INFO plain{};
            plain.FileAttributes = FILE_ATTRIBUTE_NORMAL;
            if (!SetFileInformationByHandle(existing.Get(), FileBasicInfo, &plain, sizeof(plain)) ||
                !SetEndOfFile(existing.Get())) {
                return {};
            }
            return existing;
        }
        existing.Reset();
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
        return {};  // held open by a program that does not share it: the name cannot go either
    }
    const auto create = [&] {
        return UniqueFileHandle(CreateFileW(path.c_str(), access, shareMode, /* lpSecurityAttributes */ nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, /* hTemplateFile */ nullptr));
    };
    if (!RemoveFileName(path)) {
        return {};
    }
    UniqueFileHandle file = create();
    // Only a new name is created, never the file that a dangling link at the
    // name leads to: such a link reads as no file at all, and shows here.
    if (!file && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) &&
        ReplaceNameAndRemove(path)) {
        file = create();
    }
    return file;
}

}  // namespace vidlark

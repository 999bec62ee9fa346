#include "base/log_file.h"

#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/path_text.h"

#include <shlobj.h>

#include <vector>

namespace vidlark {

namespace {

constexpr DWORD PathBufferLength = 32768;

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the open file is the entry `path` names in its folder, and that
// entry's only name. A link to a file reads as a plain file under Wine and
// is opened through; the name it resolves to then differs from the folder's
// own resolution followed by the name.
bool IsTheNamedFileItself(HANDLE file, const std::wstring& path)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        information.nNumberOfLinks != 1) {
        return false;
    }
    // Resolving both paths costs more than writing a line, and every line of
    // the setup log comes here: a file found to be the named one stays so
    // while the name leads to that same file. Kept per thread, without a lock.
    struct Identity {
        std::wstring path;
        DWORD volume = 0;
        DWORD indexHigh = 0;
        DWORD indexLow = 0;
        bool operator==(const Identity&) const = default;
    };
    thread_local Identity verified;
    const Identity opened{path, information.dwVolumeSerialNumber, information.nFileIndexHigh,
                          information.nFileIndexLow};
    if (opened == verified) {
        return true;
    }
    size_t nameStart = path.size();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1])) {
        --nameStart;
    }
    if (nameStart == 0) {
        return false;
    }
    const std::wstring folderPath = FinalPathName(path.substr(0, nameStart));
    const std::wstring filePath = FinalPathOf(file);
    if (folderPath.empty() || filePath.empty() ||
        !SamePathText(filePath, JoinPath(folderPath, std::wstring_view(path).substr(nameStart)))) {
        return false;
    }
    verified = opened;
    return true;
}

}  // namespace

std::wstring LogFolderPath()
{
    std::vector<wchar_t> buffer(PathBufferLength, L'\0');
    const DWORD length = GetTempPathW(PathBufferLength, buffer.data());
    if (length != 0 && length < PathBufferLength) {
        std::wstring temp(buffer.data(), length);
        if (IsFolder(temp)) {
            return temp;
        }
    }
    // A TEMP that names a folder since deleted would leave a failed run
    // without any trace: the logs are all an administrator gets.
    wchar_t localData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(/* hwnd */ nullptr, CSIDL_LOCAL_APPDATA, /* hToken */ nullptr, SHGFP_TYPE_CURRENT,
                                localData)) ||
        !IsFolder(localData)) {
        return {};
    }
    return JoinPath(localData, L"");
}

UniqueFileHandle OpenLogFile(const std::wstring& path, DWORD access, DWORD shareMode)
{
    const auto open = [&](DWORD disposition) {
        return UniqueFileHandle(CreateFileW(path.c_str(), access, shareMode, /* lpSecurityAttributes */ nullptr,
                                            disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                            /* hTemplateFile */ nullptr));
    };
    UniqueFileHandle file = open(OPEN_EXISTING);
    if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // Only a new name is created: opening "always" would create the file
        // that a dangling link at the name points to.
        file = open(CREATE_NEW);
        if (!file && GetLastError() == ERROR_FILE_EXISTS) {
            file = open(OPEN_EXISTING);  // another writer made it in between
        }
    }
    if (!file || !IsTheNamedFileItself(file.Get(), path)) {
        return {};
    }
    return file;
}

}  // namespace vidlark

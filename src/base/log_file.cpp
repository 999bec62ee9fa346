#include "base/log_file.h"

#include "base/name_replacement.h"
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
// entry's only name: a link to a file reads as a plain file under Wine and
// is opened through, and a second name (a hard link) shares its data with
// another file. (GetFileInformationByHandle would also read the volume's
// serial number, which costs Wine several times a line's write.)
bool IsTheNamedFileItself(HANDLE file, const std::wstring& path)
{
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    return GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) &&
           GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard)) &&
           (basic.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
           !standard.Directory && standard.NumberOfLinks == 1 && IsTheNamedEntry(file, path);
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

#include "base/path_text.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace vidlark {

namespace {

constexpr DWORD PathBufferLength = 32768;

}  // namespace

std::wstring FullPathName(const std::wstring& path)
{
    std::wstring buffer(PathBufferLength, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), PathBufferLength, buffer.data(), /* lpFilePart */ nullptr);
    if (length == 0 || length >= PathBufferLength) {
        DWORD code = GetLastError();
        if (length != 0 || code == ERROR_SUCCESS) {
            code = length != 0 ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME;
        }
        throw std::filesystem::filesystem_error(
            "absolute", std::filesystem::path(path), std::error_code(static_cast<int>(code), std::system_category()));
    }
    buffer.resize(length);
    return buffer;
}

bool IsPathSeparator(wchar_t character)
{
    return character == L'\\' || character == L'/';
}

std::wstring JoinPath(const std::wstring& folder, std::wstring_view name)
{
    std::wstring joined = folder;
    if (!joined.empty() && !IsPathSeparator(joined.back())) {
        joined += L'\\';
    }
    joined += name;
    return joined;
}

std::vector<std::wstring> SplitPathElements(std::wstring_view path)
{
    std::vector<std::wstring> elements;
    size_t position = 0;
    while (position < path.size() && IsPathSeparator(path[position])) {
        ++position;
    }
    while (position < path.size()) {
        size_t end = position;
        while (end < path.size() && !IsPathSeparator(path[end])) {
            ++end;
        }
        elements.emplace_back(path.substr(position, end - position));
        position = end;
        while (position < path.size() && IsPathSeparator(path[position])) {
            ++position;
        }
        if (position == path.size() && end < path.size()) {
            elements.emplace_back();
        }
    }
    return elements;
}

}  // namespace vidlark

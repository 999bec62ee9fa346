/*
 * Works out path rules on the text alone, except for FullPathName, which asks Windows; nothing
 * here checks that a path exists. RootLength finds where the root ends, and IsRoot,
 * WithoutTrailingSeparators and ParentPath build on its answer so that trimming never cuts into a
 * root.
 */
#include "base/path_text.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vidlark {

namespace {

constexpr DWORD PathBufferLength = 32768;

// The length of the element that starts at `position`: up to the next
// separator or the end.
size_t ElementEnd(std::wstring_view path, size_t position)
{
    while (position < path.size() && !IsPathSeparator(path[position])) {
        ++position;
    }
    // An index into the whole path, not a count from the start position: for "\\server\share" and
    // position 2 it is 8.
    return position;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix)
{
    // The size test comes first because the comparison reads prefix.size() units of the text,
    // which need not end in a null.
    return text.size() >= prefix.size() &&
           CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), /* bIgnoreCase */ TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring FullPathName(const std::wstring& path)
{
    std::wstring buffer(PathBufferLength, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), PathBufferLength, buffer.data(), /* lpFilePart */ nullptr);
    // On success the length leaves out the terminating null; a result that does not fit comes back
    // as the size needed, so both ends of the range are failures.
    if (length == 0 || length >= PathBufferLength) {
        DWORD code = GetLastError();
        // A result that is too long need not set the last error, and a code of 0 would read as
        // success in the exception, so both cases get a code of their own.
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
        // Separators followed the last element and then the path ended: "a\" gives "a" and an
        // empty element, "a" gives only "a". A path of nothing but separators never gets here and
        // has no elements.
        if (position == path.size() && end < path.size()) {
            elements.emplace_back();
        }
    }
    return elements;
}

size_t RootLength(std::wstring_view path)
{
    size_t position = 0;
    bool network = false;
    // Tested before the plain network form, which also starts with two separators and would take
    // the "?" for a server name.
    if (path.size() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
        IsPathSeparator(path[3])) {
        position = 4;
        if (StartsWithIgnoringCase(path.substr(position), L"UNC") && path.size() > position + 3 &&
            IsPathSeparator(path[position + 3])) {
            // Skips "UNC" and its separator, so "\\?\UNC\server\share" goes on at 8, where the
            // server name starts, and its root length is 20.
            position += 4;
            network = true;
        }
    } else if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        position = 2;
        network = true;
    }
    if (network) {
        const size_t serverEnd = ElementEnd(path, position);
        // The share belongs to the root: "\\server\share\x" gives 14. Without a share the root
        // ends with the server name.
        return serverEnd < path.size() ? ElementEnd(path, serverEnd + 1) : serverEnd;
    }
    if (path.size() >= position + 2 && path[position + 1] == L':') {
        return position + 2;
    }
    return position;
}

bool IsRoot(std::wstring_view path)
{
    // An empty path counts as a root too, since nothing is left to test.
    const std::wstring_view rest = path.substr(RootLength(path));
    return std::all_of(rest.begin(), rest.end(), IsPathSeparator);
}

bool IsFullPath(std::wstring_view path)
{
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        return true;
    }
    // "C:x" and "\x" fail here: the first depends on the drive's current folder, the second on the
    // current drive.
    return path.size() >= 3 && path[1] == L':' && IsPathSeparator(path[2]);
}

std::wstring WithoutTrailingSeparators(std::wstring path)
{
    // One separator after the root may stay: "C:\" has root length 2 and keeps 3 characters.
    const size_t keep = RootLength(path) + 1;
    while (path.size() > keep && IsPathSeparator(path.back())) {
        path.pop_back();
    }
    return path;
}

std::wstring ParentPath(std::wstring path)
{
    const size_t root = RootLength(path);
    // Trailing separators are left out first, so that the name before them is the element removed.
    // "C:\Apps\Vidlark\" starts at 15, stops at 8 after "C:\Apps\", and the last trim gives
    // "C:\Apps". A bare name gives an empty text.
    size_t end = WithoutTrailingSeparators(path).size();
    while (end > root && !IsPathSeparator(path[end - 1])) {
        --end;
    }
    path.resize(end);
    return WithoutTrailingSeparators(std::move(path));
}

}  // namespace vidlark

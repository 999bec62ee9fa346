#include "payload/safe_path.h"

#include "bootstrap/errors.h"
#include "bootstrap/text_conversion.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace vidlark {

namespace {

constexpr DWORD PathBufferLength = 32768;

const wchar_t* const LinksMessage = L"Installation paths cannot contain links or junctions.";
const wchar_t* const UnsafePathMessage = L"Unsafe path in installation manifest.";
const wchar_t* const UnsafeParentMessage = L"Unsafe parent path in installation manifest.";

// Every kind of reparse point counts; a path that is missing or unreadable
// is not a link.
bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Runs before the relative path is looked at, so that a base below a link is
// refused whatever the caller asked for.
void RefuseLinksAtOrAboveBase(const std::wstring& baseFolder)
{
    std::filesystem::path current = FullPathName(baseFolder);
    while (!current.empty()) {
        if (IsLink(current.wstring())) {
            throw BootstrapException(LinksMessage);
        }
        std::filesystem::path parent = current.parent_path();
        if (parent == current) {
            break;
        }
        current = std::move(parent);
    }
}

// Tested from the base as passed, one element at a time, so that a link
// created inside the base (or the target itself being one) is caught.
void RefuseLinksBelowBase(const std::wstring& baseFolder, std::wstring_view relativePath)
{
    std::wstring current = baseFolder;
    for (const std::wstring& element : SplitPathElements(relativePath)) {
        current = JoinPath(current, element);
        if (IsLink(current)) {
            throw BootstrapException(LinksMessage);
        }
    }
}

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

std::wstring CheckRelativePathText(std::string_view relativePath)
{
    std::wstring converted = Utf8ToWide(relativePath);

    // A leading separator covers the root directory and every UNC and device
    // prefix ("\\server", "\\?\", "\\.\", "\??\"); the second test covers a
    // drive with or without a separator after it ("C:\x", "C:x").
    const bool rooted = !converted.empty() && IsPathSeparator(converted.front());
    const bool hasDrive = converted.size() >= 2 && converted[1] == L':';
    if (converted.empty() || rooted || hasDrive) {
        throw BootstrapException(UnsafePathMessage);
    }
    // ":" anywhere also refuses alternate data streams ("owned.json:stream").
    if (relativePath.find(':') != std::string_view::npos || relativePath.find('\0') != std::string_view::npos) {
        throw BootstrapException(UnsafePathMessage);
    }
    // Refused even where it would stay inside the base ("a/../b"): the rule is
    // on elements, not on where the path ends up.
    for (const std::wstring& element : SplitPathElements(converted)) {
        if (element == L"..") {
            throw BootstrapException(UnsafeParentMessage);
        }
    }
    return converted;
}

std::wstring ResolveOwnedPath(const std::wstring& baseFolder, std::string_view relativePath)
{
    RefuseLinksAtOrAboveBase(baseFolder);
    const std::wstring converted = CheckRelativePathText(relativePath);
    RefuseLinksBelowBase(baseFolder, converted);
    return JoinPath(baseFolder, converted);
}

}  // namespace vidlark

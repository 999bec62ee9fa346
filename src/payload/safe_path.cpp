#include "payload/safe_path.h"

#include "bootstrap/errors.h"
#include "bootstrap/path_text.h"
#include "bootstrap/text_conversion.h"

#include <windows.h>

#include <filesystem>

namespace vidlark {

namespace {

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

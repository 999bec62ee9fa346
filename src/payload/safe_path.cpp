#include "payload/safe_path.h"

#include "base/errors.h"
#include "base/path_text.h"
#include "base/text_conversion.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <utility>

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

}  // namespace

void RefuseLinkedFolder(const std::wstring& baseFolder)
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

namespace {

bool EqualsIgnoringCase(std::wstring_view left, std::wstring_view right)
{
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), /* bIgnoreCase */ TRUE) == CSTR_EQUAL;
}

}  // namespace

bool NamesADevice(std::wstring_view element)
{
    std::wstring_view stem = element.substr(0, element.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') {
        stem.remove_suffix(1);
    }
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (EqualsIgnoringCase(stem, device)) {
            return true;
        }
    }
    const bool port = stem.size() == 4 && (EqualsIgnoringCase(stem.substr(0, 3), L"COM") ||
                                           EqualsIgnoringCase(stem.substr(0, 3), L"LPT"));
    // Windows also takes the superscript digits one to three for port numbers.
    const std::wstring_view digits = L"0123456789\u00B9\u00B2\u00B3";
    return port && digits.find(stem[3]) != std::wstring_view::npos;
}

namespace {

// A name that Windows would not open as written: trailing dots and blanks are
// dropped from every name ("notes." opens "notes", ".. " opens ".."), and
// "..." names no file at all. A lone "." names the folder it is in, as every
// reader of the path takes it.
bool OpensAnotherName(std::wstring_view element)
{
    return element != L"." && element != L".." && !element.empty() &&
           (element.back() == L'.' || element.back() == L' ');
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
    const std::vector<std::wstring> elements = SplitPathElements(converted);
    // Bytes written to a device name would go to the device, and no file made;
    // a name Windows opens otherwise would write, or remove, another file
    // than the one the path names.
    if (std::any_of(elements.begin(), elements.end(), NamesADevice) ||
        std::any_of(elements.begin(), elements.end(), OpensAnotherName)) {
        throw BootstrapException(UnsafePathMessage);
    }
    // Refused even where it would stay inside the base ("a/../b"): the rule is
    // on elements, not on where the path ends up.
    for (const std::wstring& element : elements) {
        if (element == L"..") {
            throw BootstrapException(UnsafeParentMessage);
        }
    }
    return converted;
}

OwnedPathResolver::OwnedPathResolver(std::wstring baseFolder, LinksAbove linksAbove)
    : baseFolder_(std::move(baseFolder))
{
    if (linksAbove == LinksAbove::Refused) {
        RefuseLinkedFolder(baseFolder_);
    }
}

// Tested from the base as passed, one element at a time, so that a link
// created inside the base (or the target itself being one) is caught. A
// folder found clear is not read again for the next file below it; the last
// element always is, since it may be a file of the same name as a link.
std::wstring OwnedPathResolver::Resolve(std::string_view relativePath)
{
    const std::wstring converted = CheckRelativePathText(relativePath);
    const std::vector<std::wstring> elements = SplitPathElements(converted);
    std::wstring current = baseFolder_;
    std::wstring key;
    for (size_t index = 0; index < elements.size(); ++index) {
        current = JoinPath(current, elements[index]);
        const bool folder = index + 1 < elements.size();
        if (folder) {
            key += elements[index];
            key += L'\\';
            if (clearFolders_.count(key) != 0) {
                continue;
            }
        }
        if (IsLink(current)) {
            throw BootstrapException(LinksMessage);
        }
        if (folder) {
            clearFolders_.insert(key);
        }
    }
    // Archive and manifest entries use "/"; every path built from them, and
    // so every message naming one, is written the Windows way.
    std::wstring windowsForm = converted;
    std::replace(windowsForm.begin(), windowsForm.end(), L'/', L'\\');
    return JoinPath(baseFolder_, windowsForm);
}

std::wstring ResolveOwnedPath(const std::wstring& baseFolder, std::string_view relativePath)
{
    return OwnedPathResolver(baseFolder).Resolve(relativePath);
}

}  // namespace vidlark

#include "payload/payload_entry_names.h"

#include "base/errors.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/text_conversion.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vidlark {

namespace {

// NTFS keeps at most 255 UTF-16 units in one name.
constexpr std::size_t LongestName = 255;

// The characters CreateFileW refuses in a name, besides ":" and NUL, which
// the owned-path rules refuse everywhere.
bool IsRefusedInNames(wchar_t character)
{
    return character < 32 || std::wstring_view(L"<>\"|?*").find(character) != std::wstring_view::npos;
}

}  // namespace

void AddPayloadEntryName(PayloadEntryNames& names, std::string_view relativePath)
{
    const std::vector<std::wstring> elements = SplitPathElements(Utf8ToWide(relativePath));
    // The write opens the path as a file: "." or "sub/" or "sub/." opens a
    // folder and fails, after the entries before it are written.
    if (elements.empty() || elements.back().empty() || elements.back() == L".") {
        throw BootstrapException(L"A payload entry names a folder, not a file: " + Utf8ToWideReplacing(relativePath));
    }
    for (const std::wstring& element : elements) {
        if (element.size() > LongestName || std::any_of(element.begin(), element.end(), IsRefusedInNames)) {
            throw BootstrapException(L"A payload entry holds a name Windows cannot create: " + element);
        }
    }
    std::wstring shown;  // the names of the path as Windows writes it, for the message
    std::wstring key;
    std::vector<std::wstring> folders;
    for (const std::wstring& element : elements) {
        if (element.empty() || element == L".") {
            continue;
        }
        if (!key.empty()) {
            folders.push_back(key);
            key += L'\\';
            shown += L'\\';
        }
        key += FoldedPathText(element);
        shown += element;
    }
    if (names.files.count(key) != 0) {
        throw BootstrapException(L"Two payload entries name the same file: " + shown);
    }
    const bool underAFile = std::any_of(folders.begin(), folders.end(),
                                        [&](const std::wstring& folder) { return names.files.count(folder) != 0; });
    if (underAFile || names.folders.count(key) != 0) {
        throw BootstrapException(L"A payload entry uses a file as a folder: " + shown);
    }
    names.folders.insert(folders.begin(), folders.end());
    names.files.insert(std::move(key));
}

}  // namespace vidlark

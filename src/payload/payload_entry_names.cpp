#include "payload/payload_entry_names.h"

#include "base/errors.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/text_conversion.h"

#include <algorithm>
#include <vector>

namespace vidlark {

void AddPayloadEntryName(PayloadEntryNames& names, std::string_view relativePath)
{
    std::wstring shown;  // the names of the path as Windows writes it, for the message
    std::wstring key;
    std::vector<std::wstring> folders;
    for (const std::wstring& element : SplitPathElements(Utf8ToWide(relativePath))) {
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

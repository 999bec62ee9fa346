#include "base/path_compare.h"

#include "base/path_text.h"

#include <windows.h>

namespace vidlark {

bool SamePathText(std::wstring_view left, std::wstring_view right)
{
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), /* bIgnoreCase */ TRUE) == CSTR_EQUAL;
}

std::wstring FoldedPathText(std::wstring_view text)
{
    std::wstring folded(text);
    if (!folded.empty()) {
        // Upper case without linguistic rules is the mapping that ordinal
        // comparisons ignoring case use.
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()),
                      folded.data(), static_cast<int>(folded.size()), /* lpVersionInformation */ nullptr,
                      /* lpReserved */ nullptr, /* sortHandle */ 0);
    }
    return folded;
}

std::wstring_view WithoutTrailingSeparators(std::wstring_view folder)
{
    while (folder.size() > 1 && IsPathSeparator(folder.back()) && folder[folder.size() - 2] != L':') {
        folder.remove_suffix(1);
    }
    return folder;
}

bool SameFolderText(std::wstring_view left, std::wstring_view right)
{
    return SamePathText(WithoutTrailingSeparators(left), WithoutTrailingSeparators(right));
}

}  // namespace vidlark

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
    // Upper case without linguistic rules is the mapping that ordinal
    // comparisons ignoring case use, one UTF-16 unit at a time: a letter
    // beyond the basic plane keeps its case there (Wine's mapping would fold
    // the pair, and "𐐀" and "𐐨" name two files), so each surrogate stays as
    // it is and only the runs between them are mapped.
    const auto isSurrogate = [](wchar_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; };
    for (size_t start = 0; start < folded.size();) {
        if (isSurrogate(folded[start])) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < folded.size() && !isSurrogate(folded[end])) {
            ++end;
        }
        const int length = static_cast<int>(end - start);
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data() + start, length, folded.data() + start,
                      length, /* lpVersionInformation */ nullptr, /* lpReserved */ nullptr, /* sortHandle */ 0);
        start = end;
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

bool IsSameOrInsideFolder(std::wstring_view path, std::wstring_view folder)
{
    const std::wstring_view base = WithoutTrailingSeparators(folder);
    if (base.empty() || path.size() < base.size() || !SamePathText(path.substr(0, base.size()), base)) {
        return false;
    }
    return path.size() == base.size() || IsPathSeparator(base.back()) || IsPathSeparator(path[base.size()]);
}

}  // namespace vidlark

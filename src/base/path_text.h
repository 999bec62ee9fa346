#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vidlark {

// The absolute form of a path as GetFullPathNameW makes it: relative to the
// current folder, ".." resolved. Failure raises filesystem_error "absolute".
std::wstring FullPathName(const std::wstring& path);

// "\" and "/" both separate path elements everywhere in these rules.
bool IsPathSeparator(wchar_t character);

// The folder and the name with one backslash between them, none when the
// folder already ends in a separator; the name's own separators are kept.
std::wstring JoinPath(const std::wstring& folder, std::wstring_view name);

// The elements of a path: "/" and "\" both separate, runs of separators
// count as one, and a trailing separator yields a final empty element.
std::vector<std::wstring> SplitPathElements(std::wstring_view path);

}  // namespace vidlark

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

// How many leading characters of a path name its root: "C:",
// "\\server\share", "\\?\C:", "\\?\UNC\server\share" (and the same with
// "\\.\"). The standard library's path splits such roots wrongly here.
size_t RootLength(std::wstring_view path);

// True when nothing but separators follows the root.
bool IsRoot(std::wstring_view path);

// A path that the current folder has no say in: a drive letter with its
// separator, a network share, or an extended-length path.
bool IsFullPath(std::wstring_view path);

// The path without trailing separators, except one right after its root
// ("C:\" stays; "C:" alone would mean the drive's current folder).
std::wstring WithoutTrailingSeparators(std::wstring path);

// The folder that holds the path's last element, without trailing
// separators; a root is its own parent.
std::wstring ParentPath(std::wstring path);

}  // namespace vidlark

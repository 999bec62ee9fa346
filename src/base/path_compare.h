#pragma once

#include <string>
#include <string_view>

namespace vidlark {

// Ordinal comparison ignoring letter case over the whole texts, the way paths
// of installations are compared; nothing is normalised.
bool SamePathText(std::wstring_view left, std::wstring_view right);

// The text in the one letter case that SamePathText ignores: two texts that
// it finds equal fold to the same text, for sets of names.
std::wstring FoldedPathText(std::wstring_view text);

// The folder without trailing separators, except where only a root would be
// left ("C:\", "\").
std::wstring_view WithoutTrailingSeparators(std::wstring_view folder);

// Two folders compared as SamePathText does, except that a trailing separator
// on either side is ignored: "C:\Apps\Vidlark\" (as --dir may give it) and
// "C:\Apps\Vidlark" (as the parent of a file always reads) are one folder.
bool SameFolderText(std::wstring_view left, std::wstring_view right);

}  // namespace vidlark

#pragma once

#include <string>

namespace vidlark {

// A string of a file's version resource ("ProductName", "ProductVersion",
// ...), from the first translation that has it non-empty; empty when the file
// has no version resource or no such string. Never throws.
std::wstring ReadVersionString(const std::wstring& filePath, const std::wstring& key);

}  // namespace vidlark

#pragma once

#include <windows.h>

#include <string>

namespace vidlark::test {

// A string of the executable's version resource in the language block
// "<language><code page>" (for example "040904B0"), or of its first
// translation when no block is named; empty when it is missing.
std::wstring ReadVersionString(const std::wstring& file, const std::wstring& name, const std::wstring& block = L"");

// The executable's NT headers; Signature is 0 when the file is no PE image.
IMAGE_NT_HEADERS64 ReadNtHeaders(const std::wstring& file);

}  // namespace vidlark::test

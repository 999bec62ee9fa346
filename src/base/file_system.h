#pragma once

#include <windows.h>

#include <string>

namespace vidlark {

// std::filesystem::exists, except that a test that cannot be made throws
// filesystem_error "exists" with the path; libstdc++ would name its internal
// "status" call instead.
bool PathExists(const std::wstring& path);

// The path of an open file or folder with every link, short name and
// substituted drive resolved ("\\?\C:\..."); empty when it cannot be read.
std::wstring FinalPathOf(HANDLE handle);

// FinalPathOf an existing file or folder, opened without changing it; empty
// when it cannot be opened.
std::wstring FinalPathName(const std::wstring& path);

}  // namespace vidlark

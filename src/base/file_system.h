#pragma once

#include <string>

namespace vidlark {

// std::filesystem::exists, except that a test that cannot be made throws
// filesystem_error "exists" with the path; libstdc++ would name its internal
// "status" call instead.
bool PathExists(const std::wstring& path);

}  // namespace vidlark

#pragma once

#include <string>
#include <string_view>

namespace vidlark {

// Strict: invalid UTF-8 throws std::system_error with the Windows error code
// (a standard exception, not a BootstrapException).
std::wstring Utf8ToWide(std::string_view text);

// Never fails; a lone surrogate becomes the replacement character.
std::string WideToUtf8(std::wstring_view text);

}  // namespace vidlark

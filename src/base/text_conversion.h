#pragma once

#include <string>
#include <string_view>

namespace vidlark {

// Strict: invalid UTF-8 throws std::system_error with the Windows error code
// (a standard exception, not a BootstrapException).
std::wstring Utf8ToWide(std::string_view text);

// Never fails: every byte sequence that is not UTF-8 becomes U+FFFD. For
// texts that must reach a person whatever they hold, such as the description
// of a library's error, which may quote the raw bytes of a damaged file.
std::wstring Utf8ToWideReplacing(std::string_view text);

// Never fails; a lone surrogate becomes the replacement character.
std::string WideToUtf8(std::wstring_view text);

}  // namespace vidlark

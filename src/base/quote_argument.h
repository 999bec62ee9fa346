#pragma once

#include <string>

namespace vidlark {

// Returns the text that CommandLineToArgvW splits back into exactly `argument`;
// arguments without blanks or quotes come back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);

}  // namespace vidlark

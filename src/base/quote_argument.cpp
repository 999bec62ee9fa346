#include "base/quote_argument.h"

namespace vidlark {

std::wstring QuoteArgument(const std::wstring& argument)
{
    if (argument.empty()) {
        return L"\"\"";
    }
    if (argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }

    std::wstring quoted = L"\"";
    size_t pendingBackslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++pendingBackslashes;
        } else if (character == L'"') {
            // Backslashes before a quote are escapes: double them and escape the quote.
            quoted.append(pendingBackslashes * 2 + 1, L'\\');
            quoted.push_back(L'"');
            pendingBackslashes = 0;
        } else {
            quoted.append(pendingBackslashes, L'\\');
            quoted.push_back(character);
            pendingBackslashes = 0;
        }
    }
    // Backslashes before the closing quote would escape it unless doubled.
    quoted.append(pendingBackslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

}  // namespace vidlark

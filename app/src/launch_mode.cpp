/*
 * Decides from the first command-line argument alone whether a browser launched the program,
 * comparing it with the extension scheme and folding only ASCII letters.
 */
#include "launch_mode.h"

#include <algorithm>
#include <string_view>

namespace vidlark::app {

namespace {

wchar_t AsciiLower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// URL schemes ignore letter case.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](wchar_t a, wchar_t b) { return AsciiLower(a) == AsciiLower(b); });
}

}  // namespace

bool IsStartedAsBrowserHost(std::span<const std::wstring> arguments)
{
    constexpr std::wstring_view ExtensionScheme = L"chrome-extension://";
    // Emptiness is tested first because front() needs an element; the strict size comparison turns
    // down the bare scheme.
    return !arguments.empty() && arguments.front().size() > ExtensionScheme.size() &&
           StartsWithIgnoringCase(arguments.front(), ExtensionScheme);
}

}  // namespace vidlark::app

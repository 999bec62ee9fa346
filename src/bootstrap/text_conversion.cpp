/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion calls. Each conversion calls
 * twice: without a buffer to learn the length, then again to fill a string of that length.
 * Utf8ToWide reports a failure by throwing, while the other two return an empty string.
 */
#include "bootstrap/text_conversion.h"

#include <windows.h>

#include <climits>
#include <system_error>

namespace vidlark {

namespace {

[[noreturn]] void ThrowConversionError(DWORD code)
{
    throw std::system_error(static_cast<int>(code), std::system_category(), "Invalid UTF-8 text");
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    // The Windows calls take the length as an int, so a longer text has to be turned away before
    // the cast.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        ThrowConversionError(ERROR_INVALID_PARAMETER);
    }
    const int inputLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inputLength, nullptr, 0);
    if (length <= 0) {
        ThrowConversionError(GetLastError());
    }
    // The input length was given explicitly, so the count includes no terminating null and is the
    // string's exact size.
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inputLength, result.data(), length) != length) {
        ThrowConversionError(GetLastError());
    }
    return result;
}

// Without MB_ERR_INVALID_CHARS malformed bytes become replacement characters instead of an error;
// a text too long for an int gives an empty string.
std::wstring Utf8ToWideReplacing(std::string_view text)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return {};
    }
    const int inputLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), inputLength, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text.data(), inputLength, result.data(), length) != length) {
        return {};
    }
    return result;
}

std::string WideToUtf8(std::wstring_view text)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return {};
    }
    const int inputLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), inputLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string result(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), inputLength, result.data(), length, nullptr, nullptr) != length) {
        return {};
    }
    return result;
}

}  // namespace vidlark

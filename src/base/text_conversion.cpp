/*
 * Converts between UTF-8 and the UTF-16 of Windows. The strict decoder and the encoder call the
 * system twice, first to measure and then to fill a string of exactly that length; on failure the
 * decoder throws and the encoder returns an empty string. The replacing decoder walks the bytes
 * itself and needs no system call.
 */
#include "base/text_conversion.h"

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
    // MultiByteToWideChar fails on a length of zero, so empty text has to return before it.
    if (text.empty()) {
        return {};
    }
    // The system call takes its length as an int; a larger size would not survive the cast below.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        ThrowConversionError(ERROR_INVALID_PARAMETER);
    }
    const int inputLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inputLength, nullptr, 0);
    if (length <= 0) {
        ThrowConversionError(GetLastError());
    }
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inputLength, result.data(), length) != length) {
        ThrowConversionError(GetLastError());
    }
    return result;
}

// Decoded here rather than by the system: Wine's conversion swallows the
// byte after a broken sequence (the quote that closes a parse error's
// "last read: '...'"), where each maximal broken part must become one U+FFFD
// and the next byte be read afresh.
std::wstring Utf8ToWideReplacing(std::string_view text)
{
    constexpr wchar_t Replacement = 0xFFFD;
    std::wstring result;
    result.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        const auto lead = static_cast<unsigned char>(text[position]);
        if (lead < 0x80) {
            result.push_back(static_cast<wchar_t>(lead));
            ++position;
            continue;
        }
        size_t length = 0;
        char32_t code = 0;
        unsigned char low = 0x80;   // the range of the second byte, which
        unsigned char high = 0xBF;  // rules out overlong forms and surrogates
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            // E0 80 to E0 9F would encode codes that fit in two bytes, and ED A0 would begin the
            // surrogates at D800.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            // Below F0 90 the code would fit in three bytes; F4 90 would give 110000, past the
            // last code point 10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            result.push_back(Replacement);
            ++position;
            continue;
        }
        size_t read = 1;
        for (; read < length && position + read < text.size(); ++read) {
            const auto next = static_cast<unsigned char>(text[position + read]);
            // The byte that does not fit stays unread: E2 82 41 stops with read at 2, gives one
            // U+FFFD, and 41 then decodes as "A".
            if (next < low || next > high) {
                break;
            }
            code = (code << 6) | (next & 0x3F);
            // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
            low = 0x80;
            high = 0xBF;
        }
        position += read;
        if (read < length) {
            result.push_back(Replacement);
        } else if (code >= 0x10000) {
            // Split into a surrogate pair: 1F600 less 10000 is F600, whose upper bits 3D give D83D
            // and lower ten bits 200 give DE00.
            result.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            result.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            result.push_back(static_cast<wchar_t>(code));
        }
    }
    return result;
}

std::string WideToUtf8(std::wstring_view text)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return {};
    }
    const int inputLength = static_cast<int>(text.size());
    // Without WC_ERR_INVALID_CHARS a lone surrogate is replaced instead of failing the call.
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

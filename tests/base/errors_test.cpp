#include "base/errors.h"
#include "base/text_conversion.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <exception>
#include <system_error>
#include <type_traits>

namespace vidlark {
namespace {

static_assert(!std::is_base_of_v<std::exception, BootstrapException>,
              "a handler for standard exceptions must not catch setup failures");

std::wstring RawSystemText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer, length);
    LocalFree(buffer);
    return text;
}

TEST(WindowsErrorText, IsTheSystemMessageWithoutItsLineBreak)
{
    const std::wstring raw = RawSystemText(ERROR_FILE_NOT_FOUND);
    ASSERT_GE(raw.size(), 2u);
    ASSERT_TRUE(raw.back() == L'\n' || raw.back() == L'\r' || raw.back() == L' ') << "system text has no line break";
    const std::wstring text = WindowsErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(raw.rfind(text, 0), 0u);
    EXPECT_FALSE(iswspace(text.back()));
    EXPECT_EQ(raw.find_first_not_of(L" \t\r\n", text.size()), std::wstring::npos);
}

TEST(WindowsErrorText, CodesWithoutMessageArePrintedUnsigned)
{
    EXPECT_EQ(WindowsErrorText(0x2000FFFFu), L"Windows error 536936447");
    EXPECT_EQ(WindowsErrorText(0xE0001234u), L"Windows error 3758101044");
    EXPECT_EQ(WindowsErrorText(0xFFFFFFFFu), L"Windows error 4294967295");
}

// The HTTP client's codes have no text in the system's table: its own table
// in winhttp.dll has them, and where that has none (Wine's) the program's
// own short texts name the cause.
TEST(WindowsErrorText, HttpClientCodesReadAsTheirCauseNotAsANumber)
{
    const HMODULE winhttp = LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(winhttp, nullptr);
    const struct {
        DWORD code;
        const wchar_t* ownText;  // null: neither table nor the program has one
    } cases[] = {
        {12002, L"The server did not answer in time (network error 12002)."},
        {12007, L"The server name could not be resolved; check the internet connection (network error 12007)."},
        {12029, L"No connection to the server could be made (network error 12029)."},
        {12030, L"The connection to the server was reset or ended abnormally (network error 12030)."},
        {12045, L"The server's certificate is not issued by a trusted authority (network error 12045)."},
        {12156, L"The server redirected the download to an address that is not allowed (network error 12156)."},
        {12157, L"No secure connection to the server could be made (network error 12157)."},
        {12175, L"The server's certificate could not be verified (network error 12175)."},
        {12199, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        wchar_t* buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, winhttp,
            c.code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring tableText(buffer != nullptr ? buffer : L"", length);
        LocalFree(buffer);
        while (!tableText.empty() && iswspace(tableText.back())) {
            tableText.pop_back();
        }
        const std::wstring text = WindowsErrorText(c.code);
        if (!tableText.empty()) {
            EXPECT_EQ(text, tableText);
        } else if (c.ownText != nullptr) {
            EXPECT_EQ(text, c.ownText);
        } else {
            EXPECT_EQ(text, L"Windows error " + std::to_wstring(c.code));
        }
    }
}

TEST(ThrowLastError, PrefixesTheContextToTheFailureOfTheLastCall)
{
    const HANDLE file = CreateFileW(L"C:\\no-such-folder-vidlark\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(file, INVALID_HANDLE_VALUE);
    const DWORD code = GetLastError();
    try {
        ThrowLastError(L"Could not open the test file");
    } catch (const BootstrapException& failure) {
        EXPECT_EQ(failure.Message(), L"Could not open the test file: " + WindowsErrorText(code));
        return;
    }
    FAIL() << "nothing thrown";
}

TEST(Utf8ToWide, ConvertsStrictly)
{
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(Utf8ToWide("plain"), L"plain");
    EXPECT_EQ(Utf8ToWide("\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE"), L"Готово");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), L"\U0001F600");

    const char* invalid[] = {"\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "ok\x80"};
    for (const char* text : invalid) {
        EXPECT_THROW(Utf8ToWide(text), std::system_error) << text;
    }
}

TEST(Utf8ToWideReplacing, KeepsTheReadableTextAndMarksTheRest)
{
    // The shape of a parse error that quotes a damaged file's bytes.
    const struct {
        const char* input;
        std::wstring expected;
    } cases[] = {
        {"", L""},
        {"\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE", L"Готово"},
        {"last read: '\"caf\xE9'", L"last read: '\"caf\uFFFD'"},
        {"\xFF\xFE{", L"\uFFFD\uFFFD{"},
        {"ends in half a letter \xD0", L"ends in half a letter \uFFFD"},
        {"\xF0\x9F\x98\x80 \xF0\x9F\x98!", L"\U0001F600 \uFFFD!"},
        // Overlong forms and encoded surrogates are no letters either.
        {"\xC0\xAF/\xED\xA0\x80.", L"\uFFFD\uFFFD/\uFFFD\uFFFD\uFFFD."},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Utf8ToWideReplacing(test.input), test.expected) << test.input;
    }
}

TEST(WideToUtf8, NeverFails)
{
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(WideToUtf8(L"Готово."), "\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE.");
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vidlark

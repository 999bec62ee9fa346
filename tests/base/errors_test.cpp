/*
 * Checks how a failure becomes text, how that text is thrown and logged, and how text passes
 * between UTF-8 and UTF-16. System wording differs between machines, so the expected strings are
 * mostly built at run time from FormatMessageW or from WindowsErrorText, which the first tests
 * compare with the raw system text. Later tests build on that: the failure texts embed
 * WindowsErrorText, and the logging tests look for those failure texts in the setup log. The
 * last-error tests depend on order, because other calls can overwrite the thread's last error.
 */
#include "base/errors.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include "support/failure_matchers.h"
#include "support/setup_log_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <exception>
#include <functional>
#include <system_error>
#include <type_traits>

namespace vidlark {
namespace {

static_assert(!std::is_base_of_v<std::exception, BootstrapException>,
              "a handler for standard exceptions must not catch setup failures");

// Fetches the untrimmed text to compare WindowsErrorText with. With ALLOCATE_BUFFER the function
// takes the address of a pointer in place of a buffer, hence the cast; the memory is freed by its
// owner on return. IGNORE_INSERTS lets texts with placeholders such as %1 be read without
// arguments.
std::wstring RawSystemText(DWORD code)
{
    UniqueLocalMemory<wchar_t*> buffer;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.Put()), 0, nullptr);
    return std::wstring(buffer.Get(), length);
}

TEST(WindowsErrorText, IsTheSystemMessageWithoutItsLineBreak)
{
    const std::wstring raw = RawSystemText(ERROR_FILE_NOT_FOUND);
    ASSERT_GE(raw.size(), 2u);
    // Without trailing white space in the raw text the checks below would prove nothing about
    // trimming.
    ASSERT_TRUE(raw.back() == L'\n' || raw.back() == L'\r' || raw.back() == L' ') << "system text has no line break";
    const std::wstring text = WindowsErrorText(ERROR_FILE_NOT_FOUND);
    // rfind from position 0 is a test for "starts with". Together with the last check it shows
    // that the text is the raw one minus nothing but closing white space.
    EXPECT_EQ(raw.rfind(text, 0), 0u);
    EXPECT_FALSE(iswspace(text.back()));
    EXPECT_EQ(raw.find_first_not_of(L" \t\r\n", text.size()), std::wstring::npos);
}

// Codes above 0x7FFFFFFF show the difference: as a signed number 0xFFFFFFFF would read -1 instead
// of 4294967295.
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
    // Loaded from the system folder only, so the table read below is the system's own and not that
    // of a library of the same name elsewhere on the search path.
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
    // Each expectation is worked out on the machine that runs the test: the module's table first,
    // then the program's own sentence, then the bare number. The same case can thus take different
    // branches on different systems.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        UniqueLocalMemory<wchar_t*> buffer;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, winhttp,
            c.code, 0, reinterpret_cast<wchar_t*>(buffer.Put()), 0, nullptr);
        // A failed lookup leaves the buffer null with length 0; the empty literal then gives an
        // empty string, which selects the fallback below.
        std::wstring tableText(buffer ? buffer.Get() : L"", length);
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
    // Read right after the failed call, before another call can replace it.
    const DWORD code = GetLastError();
    const std::wstring expected = L"Could not open the test file: " + WindowsErrorText(code);
    // Building the expected text may have changed the last error; the call
    // under test must meet the failure as it was.
    EXPECT_THAT(
        [code] {
            SetLastError(code);
            ThrowLastError(L"Could not open the test file");
        },
        test::ThrowsFailure(expected));
}

// The administrator reads these in the setup log: the key or file, the code
// in the form its kind is looked up by, and the system's words for it.
TEST(FailureTexts, NameTheSubjectTheCodeAndTheSystemText)
{
    // The same access error shows the two forms: a registry failure prints it as decimal 5, while
    // the HRESULT made from it prints as 0x80070005. Both end in the text of error 5, so the
    // wrapped code is unpacked for the words but not for the number.
    const struct {
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {RegistryFailureText(L"Could not write installation registry entry.", L"HKEY_CURRENT_USER\\Software\\Vidlark",
                             ERROR_ACCESS_DENIED),
         L"Could not write installation registry entry. HKEY_CURRENT_USER\\Software\\Vidlark: error 5: " +
             WindowsErrorText(ERROR_ACCESS_DENIED)},
        // A Windows error wrapped in an HRESULT reads as that error.
        {ComFailureText(L"Could not save shortcut.", L"C:\\Links\\Vidlark.lnk",
                        HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)),
         L"Could not save shortcut. C:\\Links\\Vidlark.lnk: HRESULT 0x80070005: " +
             WindowsErrorText(ERROR_ACCESS_DENIED)},
        // Any other HRESULT by its own value, never as a negative number.
        {ComFailureText(L"Could not create shortcut.", L"Ярлык.lnk", REGDB_E_CLASSNOTREG),
         L"Could not create shortcut. Ярлык.lnk: HRESULT 0x80040154: " + WindowsErrorText(0x80040154u)},
        {ComFailureText(L"Could not create shortcut.", L"x.lnk", E_FAIL),
         L"Could not create shortcut. x.lnk: HRESULT 0x80004005: " + WindowsErrorText(0x80004005u)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
        // Finds a minus sign anywhere in the text, so the subjects used in these cases must not
        // contain a hyphen themselves.
        EXPECT_EQ(c.text.find(L"-"), std::wstring::npos) << WideToUtf8(c.text);
    }
}

// The message stays the fixed sentence that callers and users know; the cause
// is in the setup log before the failure leaves.
TEST(ThrowLoggedErrors, ThrowTheSentenceAloneAndLogTheCause)
{
    // The tick counts make the key and file names particular to this run, so a line left by an
    // earlier run does not match.
    const std::wstring key = L"HKEY_CURRENT_USER\\Software\\VidlarkSetupTests\\" + std::to_wstring(GetTickCount64());
    // Has to exist before the first throw, because the checks below search what it reports as
    // added.
    const test::SetupLogWatch log;
    const std::wstring file = L"C:\\Vidlark\\" + std::to_wstring(GetTickCount64()) + L".dll";
    EXPECT_THAT([&] { ThrowLoggedWindowsError(L"Could not extract " + file, ERROR_SHARING_VIOLATION); },
                test::ThrowsFailure(L"Could not extract " + file));
    // ThrowLoggedLastError gets no code and takes the thread's last error, so it is set directly
    // before. ERROR_DISK_FULL is the 112 looked for in the log.
    SetLastError(ERROR_DISK_FULL);
    EXPECT_THAT([&] { ThrowLoggedLastError(L"Could not write " + file); }, test::ThrowsFailure(L"Could not write " + file));
    // As a 32-bit long this status is negative. The log must still show it as 0xC0000017, the form
    // in which such codes are looked up.
    EXPECT_THAT([&] { ThrowLoggedStatus(L"Could not verify the prerequisite checksum.", static_cast<long>(0xC0000017)); },
                test::ThrowsFailure(L"Could not verify the prerequisite checksum."));
    EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(L"Could not extract " + file + L": error 32: " +
                                                           WindowsErrorText(ERROR_SHARING_VIOLATION))));
    EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(L"Could not write " + file + L": error 112: " +
                                                           WindowsErrorText(ERROR_DISK_FULL))));
    EXPECT_THAT(log.Added(), testing::HasSubstr("Could not verify the prerequisite checksum.: status 0xC0000017"));
    EXPECT_THAT([&] { ThrowRegistryError(L"Could not create installation registry entry.", key, ERROR_ACCESS_DENIED); },
                test::ThrowsFailure(L"Could not create installation registry entry."));
    EXPECT_THAT([&] { ThrowComError(L"Could not save shortcut.", key + L".lnk", E_ACCESSDENIED); },
                test::ThrowsFailure(L"Could not save shortcut."));
    // The log must hold the same text that RegistryFailureText builds, whose form is covered
    // above; 5 is ERROR_ACCESS_DENIED. Only the route into the log is checked here.
    EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(
                                 RegistryFailureText(L"Could not create installation registry entry.", key, 5))));
    EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(
                                 ComFailureText(L"Could not save shortcut.", key + L".lnk", E_ACCESSDENIED))));
}

// A failure caught and not passed on still leaves what it said in the log.
TEST(CurrentExceptionText, SaysWhatTheCaughtExceptionSays)
{
    // CurrentExceptionText is called inside the handler because there is a current exception only
    // while one is being handled. The final return makes a thrower that does not throw fail with a
    // readable text.
    const auto caught = [](const std::function<void()>& thrower) {
        try {
            thrower();
        } catch (...) {
            return CurrentExceptionText();
        }
        return std::wstring(L"nothing thrown");
    };
    EXPECT_EQ(caught([] { throw BootstrapException(L"Invalid application payload."); }), L"Invalid application payload.");
    // The expected text comes from what() of an equal exception, since the standard library adds
    // the system's wording to "cannot remove".
    EXPECT_EQ(caught([] { throw std::system_error(std::error_code(5, std::system_category()), "cannot remove"); }),
              Utf8ToWide(std::system_error(std::error_code(5, std::system_category()), "cannot remove").what()));
    // An int has no what(), so only a fixed phrase can be given.
    EXPECT_EQ(caught([] { throw 42; }), L"an exception of unknown type");
}

TEST(Utf8ToWide, ConvertsStrictly)
{
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(Utf8ToWide("plain"), L"plain");
    EXPECT_EQ(Utf8ToWide("\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE"), L"Готово");
    // Four UTF-8 bytes become one character outside the 16-bit range, which takes two wchar_t
    // units on Windows.
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), L"\U0001F600");

    // In turn: a byte that UTF-8 does not use, a letter cut after its first byte, an overlong
    // slash, an encoded surrogate, and a continuation byte with no start. One bad byte after good
    // text is enough to reject the whole string.
    const char* invalid[] = {"\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "ok\x80"};
    for (const char* text : invalid) {
        EXPECT_THROW(Utf8ToWide(text), std::system_error) << text;
    }
}

// A broken sequence that began correctly gives one mark, and reading resumes at the byte that
// broke it: F0 9F 98 before "!" becomes a single U+FFFD and the "!" stays. Bytes that cannot form
// such a beginning are marked one by one, so C0 AF gives two marks and ED A0 80 gives three.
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
    // Half of a surrogate pair has no UTF-8 form; it comes out as EF BF BD, the encoding of
    // U+FFFD, where Utf8ToWide would throw for bad input.
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vidlark

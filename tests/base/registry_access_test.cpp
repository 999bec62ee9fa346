/*
 * Runs the registry helpers against the real HKEY_CURRENT_USER: what a written text looks like
 * when stored, what reading answers for values it cannot give, and how failed writes and deletes
 * reach the exception and the log. Each test first puts a RegistryKeyGuard on the shared TestRoot
 * and then works only at or below that key. Where the helpers' own answer would not prove enough,
 * the tests call the Windows registry functions directly.
 */
#include "base/errors.h"
#include "base/unique_handle.h"
#include "base/registry_access.h"

#include "base/text_conversion.h"

#include "support/failure_matchers.h"
#include "support/registry_guard.h"
#include "support/setup_log_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vidlark {
namespace {

const std::wstring TestRoot = L"Software\\VidlarkSetupTests";

TEST(WriteRegistryString, CreatesMissingParentKeys)
{
    test::RegistryKeyGuard guard(TestRoot);
    const std::wstring deep = TestRoot + L"\\one\\two\\three";
    WriteRegistryString(deep, L"Value", L"Путь C:\\Apps");
    // A null name stands for the key's default value. Reading both values back shows that neither
    // write replaced the other.
    WriteRegistryString(deep, nullptr, L"default");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, deep, L"Value"), L"Путь C:\\Apps");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, deep, nullptr), L"default");

    // An empty text has to replace the old one, not leave it in place. Read this way, an empty
    // value looks the same as a missing one; the next test looks at the stored bytes instead.
    WriteRegistryString(deep, L"Value", L"");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, deep, L"Value"), L"");
}

// Read back as other programs read it, without the help of RegGetValueW,
// which would add a missing terminator itself.
TEST(WriteRegistryString, StoresATerminatedText)
{
    test::RegistryKeyGuard guard(TestRoot);
    for (const std::wstring text : {L"", L"Vidlark", L"Путь C:\\Apps"}) {
        WriteRegistryString(TestRoot, L"Value", text);
        UniqueRegistryKey key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TestRoot.c_str(), 0, KEY_READ, key.Put()), ERROR_SUCCESS);
        DWORD type = 0;
        wchar_t stored[64] = {};
        // Goes in as the size of the buffer in bytes and comes back as the number of bytes stored.
        DWORD size = sizeof(stored);
        ASSERT_EQ(RegQueryValueExW(key.Get(), L"Value", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // Counted in bytes: Vidlark has 7 characters, so (7 + 1) * 2 = 16, and the empty text
        // still takes 2.
        ASSERT_EQ(size, (text.size() + 1) * sizeof(wchar_t)) << "the terminating NUL is part of the value";
        EXPECT_EQ(std::wstring(stored, text.size() + 1), text + L'\0');
    }
}

TEST(ReadRegistryString, AnswersEmptyForWhatItCannotRead)
{
    test::RegistryKeyGuard guard(TestRoot);
    WriteRegistryString(TestRoot, L"Text", L"x");
    const DWORD number = 7;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, TestRoot.c_str(), L"Number", REG_DWORD, &number, sizeof(number)),
              ERROR_SUCCESS);
    const std::wstring tooLong(40000, L'a');  // 80,002 bytes: more than the reader's buffer
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, TestRoot.c_str(), L"Long", REG_SZ, tooLong.c_str(),
                              static_cast<DWORD>((tooLong.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    // The readable value comes first, so that the empty answers for the other values of this key
    // cannot be put down to a key that does not open.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, TestRoot, L"Text"), L"x");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, TestRoot, L"Missing"), L"");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, TestRoot + L"\\NoSuchKey", L"Text"), L"");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, TestRoot, L"Number"), L"");
    // A text that does not fit is answered as empty, not cut to the part that would fit.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, TestRoot, L"Long"), L"");
}

// A lasting key cannot be made below a volatile one: a real refusal by the
// registry, which the message must not show and the log must explain.
TEST(WriteRegistryString, AFailureKeepsItsSentenceAndLogsTheKeyAndCode)
{
    test::RegistryKeyGuard guard(TestRoot);
    const std::wstring volatileKey = TestRoot + L"\\Volatile";
    UniqueRegistryKey created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, volatileKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE,
                              nullptr, created.Put(), nullptr),
              ERROR_SUCCESS);
    const std::wstring lasting = volatileKey + L"\\Lasting";

    const test::SetupLogWatch log;
    // The exception carries the bare sentence; the key and the error code are looked for in the
    // log only.
    EXPECT_THAT([&] { WriteRegistryString(lasting, L"Value", L"x"); },
                test::ThrowsFailure(L"Could not create installation registry entry."));
    // The expected record is built with RegistryFailureText itself. This checks that the sentence,
    // the full key path and the code reach the log, not how they are worded there.
    EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(RegistryFailureText(
                                 L"Could not create installation registry entry.", L"HKEY_CURRENT_USER\\" + lasting,
                                 ERROR_CHILD_MUST_BE_VOLATILE))));
}

TEST(DeleteRegistryKey, LeavesAWarningOnlyWhenAKeyThatIsThereStays)
{
    test::RegistryKeyGuard guard(TestRoot);
    const std::wstring parent = TestRoot + L"\\Parent";
    WriteRegistryString(parent + L"\\Child", L"Value", L"x");

    const test::SetupLogWatch log;
    DeleteRegistryKey(TestRoot + L"\\Missing");
    DeleteRegistryTree(TestRoot + L"\\Missing");
    // This also clears the way for the second half: the same watch is read again below, and
    // whatever it holds then was logged by the refused delete.
    EXPECT_EQ(log.Added(), "") << "a key that is not there left a warning";

    // Windows deletes no key that still has subkeys.
    DeleteRegistryKey(parent);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, parent + L"\\Child", L"Value"), L"x");
    // The expected text stops before the number, so the code that Windows gives for the refusal is
    // not fixed here.
    EXPECT_THAT(log.Added(), testing::HasSubstr(WideToUtf8(L"WARNING: A registry key was left: HKEY_CURRENT_USER\\" +
                                                           parent + L": error ")));

    DeleteRegistryTree(parent);
    UniqueRegistryKey gone;
    // This exact code shows that the key is gone. A key that is still there but refuses to open
    // would answer with a different one.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_READ, gone.Put()), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace vidlark

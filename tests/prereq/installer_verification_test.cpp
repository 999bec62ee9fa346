/*
 * Checks how a downloaded installer is accepted or refused, using signed, unsigned and damaged
 * fixture files from the server's root. The hash, signature and version-string readers are tested
 * alone first, then VerifyRuntimeInstaller, which combines such checks and reports the first that
 * fails. The last tests cover HoldFileAgainstChanges, which keeps other processes from altering a
 * file while it can still be read and verified. A separate fixture program makes the attempts to
 * change it and leaves its findings in the registry.
 */
#include "prereq/installer_verification.h"

#include "base/errors.h"
#include "prereq/download_settings.h"
#include "prereq/installer_hold.h"
#include "prereq/version_resource.h"
#include "support/failure_matchers.h"
#include "support/prerequisite_rig.h"
#include "support/process_driver.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace vidlark {
namespace {

std::wstring Fixture(const wchar_t* name)
{
    return (test::ServerRoot() / name).wstring();
}

// Gives the refusal's message, or an empty string when the installer is accepted; the case table
// further down uses the empty string in that sense.
std::wstring VerificationFailure(const std::wstring& file, const std::wstring& digest)
{
    try {
        VerifyRuntimeInstaller(file, digest);
    } catch (const BootstrapException& failure) {
        return failure.Message();
    }
    return L"";
}

// Works on its own copy of the text, so the caller's digest keeps its upper case. It serves to
// show that digests are compared without regard to case.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

TEST(InstallerVerification, Sha512IsUpperCaseHex)
{
    test::TempFolder folder;
    test::WriteFileBytes(folder / L"abc.txt", "abc");
    test::WriteFileBytes(folder / L"empty.txt", "");
    EXPECT_EQ(ComputeFileSha512(folder / L"abc.txt"),
              L"DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
              L"2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F");
    EXPECT_EQ(ComputeFileSha512(folder / L"empty.txt"),
              L"CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
              L"47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E");
    // A file that cannot be opened raises a failure instead of giving an empty digest, which a
    // caller might otherwise go on to compare.
    EXPECT_THAT([&] { ComputeFileSha512(folder / L"missing.bin"); },
                test::ThrowsFailure(L"Could not open the downloaded prerequisite: " +
                                    WindowsErrorText(ERROR_FILE_NOT_FOUND)));
}

TEST(InstallerVerification, SignatureMustBeIntact)
{
    // A missing file counts as having no valid signature and raises nothing, unlike the hash
    // above. The spoiled file shows that carrying a signature is not enough.
    const struct {
        const wchar_t* file;
        bool valid;
    } cases[] = {
        {L"runtime-signed.exe", true},  {L"webview-signed.exe", true}, {L"runtime-unsigned.exe", false},
        {L"runtime-spoiled.exe", false}, {L"missing.exe", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasValidSignature(Fixture(c.file)), c.valid) << c.file;
    }
}

TEST(InstallerVerification, VersionStringsComeFromTheFirstTranslationThatHasThem)
{
    // An empty name yields the folder alone. File names are joined to it with a plain + below, so
    // the text has to end in a separator.
    const std::wstring fixtures = test::FixtureProgram(L"").wstring();
    const struct {
        std::wstring file;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {Fixture(L"runtime-signed.exe"), L"ProductName", L"Microsoft Windows Desktop Runtime 10.0.12 (x64)"},
        {Fixture(L"runtime-signed.exe"), L"ProductVersion", L"10.0.12.51209"},
        {Fixture(L"webview-wrong-case.exe"), L"CompanyName", L"Microsoft corporation"},
        {Fixture(L"webview-signed.exe"), L"NoSuchKey", L""},
        // No translation listed: only the US-English Unicode block is read.
        {fixtures + L"fixture_untranslated_us.exe", L"ProductName", L"Untranslated Product"},
        {fixtures + L"fixture_untranslated_german.exe", L"ProductName", L""},
        // An empty string counts as missing and the next translation is tried.
        {fixtures + L"fixture_empty_first.exe", L"ProductName", L"Second Product"},
        {fixtures + L"fixture_empty_first.exe", L"CompanyName", L""},
        {fixtures + L"prereq_fixture.exe", L"ProductName", L""},
        {fixtures + L"missing.exe", L"ProductName", L""},
    };
    // An absent file, resource or key gives an empty string, so callers cannot tell these cases
    // apart by the result.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadVersionString(c.file, c.key), c.value) << c.file << " " << c.key;
    }
}

TEST(InstallerVerification, RuntimeInstallerChecksRunInOrder)
{
    test::TempFolder folder;
    // Makes a file of an exact size by stretching an empty one, without building 50 million bytes
    // in memory. 49999999 and 50000000 lie on either side of the smallest accepted size.
    const auto sized = [&](const wchar_t* name, unsigned long long size) {
        test::WriteFileBytes(folder / name, "");
        std::filesystem::resize_file(folder / name, size);
        return folder / name;
    };
    // The cases that pair this digest with another file get past the size check and stop at the
    // checksum, which shows that hashing comes before the signature and product checks.
    const std::wstring signedDigest = ComputeFileSha512(Fixture(L"runtime-signed.exe"));
    const std::wstring own = L"own";  // the file's own digest, so later checks are reached
    const std::wstring product = L"The downloaded Microsoft installer is not the expected .NET Desktop Runtime 10 x64 package.";
    const struct {
        std::wstring file;
        std::wstring digest;
        std::wstring failure;
    } cases[] = {
        {folder / L"missing.exe", signedDigest,
         L"The .NET Desktop Runtime download was not found: " + WindowsErrorText(ERROR_FILE_NOT_FOUND)},
        // Too small: refused before hashing, even with the right digest.
        {sized(L"short.exe", 49999999), own, L"The .NET Desktop Runtime download is incomplete."},
        {sized(L"enough.exe", 50000000), signedDigest,
         L"The .NET Desktop Runtime checksum does not match Microsoft release metadata."},
        {Fixture(L"runtime-signed.exe"), signedDigest, L""},
        {Fixture(L"runtime-signed.exe"), Lower(signedDigest), L""},
        // Another correctly signed release fails on the digest first.
        {Fixture(L"runtime-other-release.exe"), signedDigest,
         L"The .NET Desktop Runtime checksum does not match Microsoft release metadata."},
        {Fixture(L"runtime-unsigned.exe"), own, L"The .NET Desktop Runtime digital signature is invalid."},
        {Fixture(L"runtime-spoiled.exe"), own, L"The .NET Desktop Runtime digital signature is invalid."},
        {Fixture(L"runtime-other-release.exe"), own, product},
        {Fixture(L"runtime-short-version.exe"), own, product},
        // Signed and big enough, but without a version resource.
        {Fixture(L"runtime-no-version.exe"), own, product},
    };
    for (const auto& c : cases) {
        // The marker is swapped for the file's real digest only here. The missing file uses a
        // fixed digest instead, because hashing it would throw before the verification ran.
        const std::wstring digest = c.digest == own ? ComputeFileSha512(c.file) : c.digest;
        EXPECT_EQ(VerificationFailure(c.file, digest), c.failure) << c.file;
    }
}

TEST(InstallerVerification, ShippedSettingsOfTheTestBuildAcceptTheSignedStandIn)
{
    // Without a second argument the digest built into the program is used, so that digest and the
    // signed fixture must be changed together.
    EXPECT_NO_THROW(VerifyRuntimeInstaller(Fixture(L"runtime-signed.exe")));
    // SHA-512 gives 64 bytes, and two hex digits for each make 128 characters.
    EXPECT_EQ(std::wstring(RuntimeInstallerSha512()).size(), 128u);
}

// What another process of the user can do to the file: its findings, one
// Windows error code per attempt (0 where the change went through).
std::wstring TryToChange(const std::wstring& file)
{
    // The return value is worked out before the guard is destroyed, so the findings are read while
    // it is still in place.
    test::RegistryKeyGuard findings(test::FixtureOrdersKey);
    // The program must exit with 0 even when its attempts are refused: refusals are findings in
    // the text, not failures of the run.
    EXPECT_EQ(test::RunProgram(test::FixtureProgram(L"prereq_fixture.exe"), L"--tamper \"" + file + L"\""), 0u);
    return test::ReadFixtureText(L"FileChanges");
}

TEST(InstallerVerification, HeldInstallerCannotBeChangedButCanBeChecked)
{
    test::TempFolder folder;
    const std::wstring installer = folder / L"installer.exe";
    // A copy is used because the attempts after the release really delete the file, and other
    // tests need the fixture itself.
    std::filesystem::copy_file(Fixture(L"webview-signed.exe"), installer);
    const std::wstring digest = ComputeFileSha512(installer);
    {
        // The hold lasts until the closing brace. Hashing, signature and version checks inside the
        // block show that it still lets others open the file for reading.
        const UniqueFileHandle hold = HoldFileAgainstChanges(installer);
        // ERROR_SHARING_VIOLATION is 32, so the expected text reads "write=32 rename=32
        // delete=32".
        const std::wstring refused = std::to_wstring(ERROR_SHARING_VIOLATION);
        EXPECT_EQ(TryToChange(installer), L"write=" + refused + L" rename=" + refused + L" delete=" + refused);
        EXPECT_EQ(ComputeFileSha512(installer), digest);
        EXPECT_TRUE(HasValidSignature(installer));
        EXPECT_EQ(ReadVersionString(installer, L"ProductName"), L"Microsoft Edge Update");
    }
    // Released: the same attempts go through.
    EXPECT_EQ(TryToChange(installer), L"write=0 rename=0 delete=0");
    // The delete attempt went through, so the path no longer names a file and later steps cannot
    // use it.
    EXPECT_FALSE(std::filesystem::exists(installer));
}

TEST(InstallerVerification, FileOpenForWritingElsewhereCannotBeHeld)
{
    test::TempFolder folder;
    const std::wstring installer = folder / L"installer.exe";
    test::WriteFileBytes(installer, "content");
    // This handle shares reading, writing and deleting, so it blocks nobody itself. The refusal
    // comes from the hold, which does not agree to share the file with a writer.
    const HANDLE writer = CreateFileW(installer.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_THAT([&] { HoldFileAgainstChanges(installer); },
                test::ThrowsFailure(L"Could not open the downloaded prerequisite: " +
                                    WindowsErrorText(ERROR_SHARING_VIOLATION)));
    CloseHandle(writer);
}

}  // namespace
}  // namespace vidlark

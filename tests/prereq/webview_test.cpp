/*
 * Checks EnsureWebView from detection through download and verification to the installer's run,
 * with a fixture program standing in for the bootstrapper. Tests set the registry and the served
 * file first, call Ensure, then read its failure text, the collected reports and the fixture's
 * start count. Orders given to the fixture decide its exit code and the version it registers. The
 * runtime log has one fixed path in the temp folder, shared by all runs, so tests that use it must
 * not overlap.
 */
#include "prereq/webview.h"

#include "base/errors.h"
#include "prereq/installer_run.h"
#include "support/failure_matchers.h"
#include "support/prerequisite_rig.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vidlark {
namespace {

using Reports = std::vector<std::pair<int, std::wstring>>;
using ::testing::Each;
using ::testing::Field;

constexpr wchar_t ClientKey[] = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t Downloading[] = L"Downloading Microsoft WebView2...";

void SetVersion(HKEY root, const std::wstring& prefix, const std::wstring& version)
{
    const std::wstring key = prefix + ClientKey;
    RegSetKeyValueW(root, key.c_str(), L"pv", REG_SZ, version.c_str(), DWORD((version.size() + 1) * sizeof(wchar_t)));
}

std::filesystem::path RuntimeLog()
{
    return std::filesystem::temp_directory_path() / L"Vidlark-setup-runtime.log";
}

class WebView : public ::testing::Test {
protected:
    // Runs the step into a folder of its own; the failure text, or empty.
    std::wstring Ensure()
    {
        try {
            // Reports are kept in the order they arrive and are not cleared between calls, so a
            // test that calls this more than once sees them all together.
            EnsureWebView(folder.Path().wstring(), [this](int p, const std::wstring& s) { reports.emplace_back(p, s); });
        } catch (const BootstrapException& failure) {
            return failure.Message();
        }
        return L"";
    }

    // The test framework builds a new fixture object for each test, so registrations, folder and
    // reports start afresh every time.
    test::PrerequisiteRegistrations registrations;
    test::TempFolder folder;
    Reports reports;
};

TEST_F(WebView, RegistrationCountsAtAnyOfFourPlacesUnlessEmptyOrZero)
{
    const struct {
        HKEY root;
        const wchar_t* prefix;
        const wchar_t* version;
        bool installed;
    } cases[] = {
        {HKEY_CURRENT_USER, L"Software\\", L"120.0.2210.91", true},
        {HKEY_CURRENT_USER, L"Software\\WOW6432Node\\", L"120.0.2210.91", true},
        {HKEY_LOCAL_MACHINE, L"Software\\", L"120.0.2210.91", true},
        {HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\", L"120.0.2210.91", true},
        {HKEY_CURRENT_USER, L"Software\\", L"0.0.0.0", false},
        {HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\", L"", false},
    };
    for (const auto& c : cases) {
        // Each case needs its own clean start, because the fixture's member covers the whole test
        // and not the single round.
        test::PrerequisiteRegistrations clean;
        EXPECT_FALSE(IsWebViewInstalled());
        SetVersion(c.root, c.prefix, c.version);
        EXPECT_EQ(IsWebViewInstalled(), c.installed) << c.prefix << " " << c.version;
    }
}

TEST_F(WebView, RegisteredRuntimeMeansNoReportAndNoDownload)
{
    SetVersion(HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\", L"120.0.2210.91");
    // Counted beforehand because other tests ask for the same file and the server's count keeps
    // growing.
    const size_t before = test::CountRequests(L"/MicrosoftEdgeWebview2Setup.exe");
    EXPECT_EQ(Ensure(), L"");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(test::CountRequests(L"/MicrosoftEdgeWebview2Setup.exe"), before);
}

TEST_F(WebView, MissingRuntimeIsDownloadedVerifiedAndRunWithItsOutputLogged)
{
    // "0.0.0.0" is a registration without a runtime.
    SetVersion(HKEY_CURRENT_USER, L"Software\\", L"0.0.0.0");
    test::ServeWebViewBootstrapper(L"webview-signed.exe");
    EXPECT_EQ(Ensure(), L"");
    EXPECT_EQ(test::ReadFixtureCount(L"WebViewStarts"), 1u);
    EXPECT_TRUE(IsWebViewInstalled());
    ASSERT_FALSE(reports.empty());
    // The download fills the stretch from 78 to 88 of the overall progress, with one unchanging
    // text.
    EXPECT_EQ(reports.front(), (std::pair<int, std::wstring>{78, Downloading}));
    EXPECT_EQ(reports.back(), (std::pair<int, std::wstring>{88, Downloading}));
    EXPECT_THAT(reports, Each(Field(&std::pair<int, std::wstring>::second, Downloading)));
    const std::string log = test::ReadFileBytes(RuntimeLog());
    EXPECT_NE(log.find("bootstrapper output"), std::string::npos) << log;
    EXPECT_NE(log.find("bootstrapper errors"), std::string::npos) << log;
    // The bootstrapper stays in the folder for the job to remove.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / L"MicrosoftEdgeWebview2Setup.exe"));
}

TEST_F(WebView, BootstrapperMustBeSignedAndNamedExactly)
{
    // The first file carries the company name "Microsoft corporation" with a small c, so the
    // comparison must respect case. The second fails for want of a signature.
    for (const wchar_t* bootstrapper : {L"webview-wrong-case.exe", L"webview-unsigned.exe"}) {
        test::ServeWebViewBootstrapper(bootstrapper);
        EXPECT_EQ(Ensure(), L"Microsoft WebView2 installer signature or product is invalid.") << bootstrapper;
    }
    // Checked after both rounds: a refused bootstrapper must not have been started even once.
    EXPECT_EQ(test::ReadFixtureCount(L"WebViewStarts"), 0u);
}

TEST_F(WebView, ExitCodeAndRegistrationDecideTheResult)
{
    test::ServeWebViewBootstrapper(L"webview-signed.exe");
    // Success takes both an accepted exit code and a registered version. 3010, the Windows code
    // for success with a restart still needed, is accepted. 0 without a registration fails, and so
    // does 1641, which means a restart was already begun.
    const struct {
        DWORD exitCode;
        const wchar_t* registers;  // the version the bootstrapper writes; empty: none
        const wchar_t* failure;
    } cases[] = {
        {3010, L"120.0.2210.91", L""},
        {0, L"", L"WebView2 installation failed. Retry setup."},
        {1, L"120.0.2210.91", L"WebView2 installation failed. Retry setup."},
        {1641, L"120.0.2210.91", L"WebView2 installation failed. Retry setup."},
    };
    for (const auto& c : cases) {
        test::PrerequisiteRegistrations clean;
        test::SetFixtureOrder(L"WebViewExitCode", c.exitCode);
        test::SetFixtureOrder(L"WebViewVersion", std::wstring(c.registers));
        EXPECT_EQ(Ensure(), c.failure) << c.exitCode;
    }
}

TEST_F(WebView, DownloadFailureLeavesUnchanged)
{
    // The download's own message has to reach the caller as it is, without a WebView2 text in its
    // place.
    std::filesystem::remove(test::ServedFile(L"MicrosoftEdgeWebview2Setup.exe"));
    EXPECT_EQ(Ensure(), L"The Microsoft download server returned HTTP 404.");
}

TEST_F(WebView, SetupProgramRunsWithoutCapturedOutputWhenTheLogIsHeld)
{
    const std::wstring program = test::FixtureProgram(L"prereq_fixture.exe").wstring();
    test::WriteFileBytes(RuntimeLog(), "held");
    // Opened without sharing, so the run cannot open the log for its output. It must go ahead all
    // the same and return the program's exit code.
    const HANDLE held = CreateFileW(RuntimeLog().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    test::SetFixtureOrder(L"WebViewExitCode", DWORD(3010));
    EXPECT_EQ(RunSetupProgram(program, L"/silent /install"), 3010u);
    EXPECT_EQ(test::ReadFixtureCount(L"WebViewStarts"), 1u);
    CloseHandle(held);
    // Read only after the handle is closed, since the handle would block this read too. The old
    // content shows that the run wrote nothing to the log.
    EXPECT_EQ(test::ReadFileBytes(RuntimeLog()), "held");

    // Arguments are passed after the quoted program path; none gives just the path.
    EXPECT_EQ(RunSetupProgram(program, L""), 2u);
    // A program that cannot be started raises a failure, while one that starts and exits with an
    // error just returns its code.
    EXPECT_THAT([&] { RunSetupProgram(folder / L"missing.exe", L"/silent /install"); },
                test::ThrowsFailure(L"Could not start setup: " + WindowsErrorText(ERROR_FILE_NOT_FOUND)));
}

}  // namespace
}  // namespace vidlark

// The runtime step end to end: real downloads from the local server, real
// verification of the signed stand-in installer, which "installs" the runtime
// by writing its registration, and the setup program's own process.
#include "base/errors.h"
#include "base/product_facts.h"
#include "base/text_conversion.h"
#include "install/setup_job.h"
#include "prereq/desktop_runtime.h"
#include "prereq/runtime_detection.h"
#include "support/planted_dlls.h"
#include "support/prerequisite_rig.h"
#include "support/process_driver.h"
#include "support/runtime_registration.h"
#include "support/temp_folder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidlark {
namespace {

constexpr const wchar_t* InstallerName = RuntimeInstallerFileName;
const std::wstring EnglishFinal =
    L".NET Desktop Runtime 10 could not be downloaded or installed. Check your internet connection and retry setup. ";
const std::wstring RussianFinal =
    L"Не удалось скачать или установить .NET Desktop Runtime 10. Проверьте интернет и повторите установку. ";

struct Report {
    int percent;
    std::wstring text;
    ULONGLONG at;
};

std::filesystem::path TempFile(const wchar_t* name)
{
    return std::filesystem::temp_directory_path() / name;
}

class RuntimeFlow : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(TempFile(L"Vidlark-bootstrapper-error.log")); }
    void TearDown() override { std::filesystem::remove(TempFile(L"Vidlark-bootstrapper-error.log")); }

    ProgressCallback Recorder()
    {
        return [this](int percent, const std::wstring& text) {
            reports.push_back({percent, text, GetTickCount64()});
            // What another process could do to the installer once its check
            // has begun: nothing, or the file checked is not the file run.
            if (tamperWhileChecked && percent == 72) {
                changesWhileChecked = TryToChange((folder.Path() / InstallerName).wstring());
            }
        };
    }

    static std::wstring TryToChange(const std::wstring& file)
    {
        EXPECT_EQ(test::RunProgram(test::FixtureProgram(L"prereq_fixture.exe"), L"--tamper \"" + file + L"\""), 0u);
        return test::ReadFixtureText(L"FileChanges");
    }

    // Runs the step into the test's folder; the failure text, or empty.
    std::wstring Ensure(const Options& options)
    {
        try {
            EnsureDesktopRuntime(options, folder.Path().wstring(), Recorder());
        } catch (const BootstrapException& failure) {
            return failure.Message();
        }
        return L"";
    }

    std::vector<std::pair<int, std::wstring>> Plain() const
    {
        std::vector<std::pair<int, std::wstring>> plain;
        for (const Report& report : reports) {
            plain.emplace_back(report.percent, report.text);
        }
        return plain;
    }

    size_t Downloads() const { return test::CountRequests(InstallerName); }

    test::PrerequisiteRegistrations registrations;
    test::TempFolder folder;
    std::vector<Report> reports;
    bool tamperWhileChecked = false;
    std::wstring changesWhileChecked;
};

Options WithLanguage(const wchar_t* language)
{
    Options options;
    options.language = language;
    return options;
}

TEST_F(RuntimeFlow, PresentRuntimeMeansOneReportAndNoDownload)
{
    test::RegisterRuntime(L"10.0.14");
    const size_t downloads = Downloads();
    for (const auto& [language, text] : std::vector<std::pair<const wchar_t*, std::wstring>>{
             {L"en", L".NET Desktop Runtime 10 is already installed."},
             {L"ru", L".NET Desktop Runtime 10 уже установлен."}}) {
        reports.clear();
        EXPECT_EQ(Ensure(WithLanguage(language)), L"");
        EXPECT_EQ(Plain(), (std::vector<std::pair<int, std::wstring>>{{12, text}}));
    }
    EXPECT_EQ(Downloads(), downloads);
}

TEST_F(RuntimeFlow, MissingRuntimeIsDownloadedVerifiedInstalledAndFoundAgain)
{
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    ASSERT_FALSE(IsDesktopRuntimeInstalled());
    const size_t downloads = Downloads();
    tamperWhileChecked = true;

    EXPECT_EQ(Ensure(WithLanguage(L"en")), L"");

    EXPECT_EQ(Downloads(), downloads + 1);
    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 1u);
    EXPECT_TRUE(IsDesktopRuntimeInstalled());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / InstallerName));
    // From the start of its check until it ended, the installer's own file
    // could be neither changed nor replaced.
    const std::wstring refused = std::to_wstring(ERROR_SHARING_VIOLATION);
    const std::wstring allRefused = L"write=" + refused + L" rename=" + refused + L" delete=" + refused;
    EXPECT_EQ(changesWhileChecked, allRefused);
    EXPECT_EQ(test::ReadFixtureText(L"RuntimeFileChanges"), allRefused);
    // Quiet, without a restart; the shell starts it elevated.
    EXPECT_EQ(test::ReadFixtureText(L"RuntimeArguments"), L"/install /quiet /norestart");
    EXPECT_EQ(std::wstring(RuntimeInstallerStartOf().verb), L"runas");
    EXPECT_EQ(std::wstring(RuntimeInstallerStartOf().parameters), L"/install /quiet /norestart");

    const std::wstring attempt = L"Downloading .NET Desktop Runtime 10 (1/3)...";
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(Plain().front(), (std::pair<int, std::wstring>{15, attempt}));
    EXPECT_EQ(Plain()[reports.size() - 2], (std::pair<int, std::wstring>{72, L"Verifying the Microsoft installer..."}));
    EXPECT_EQ(Plain().back(), (std::pair<int, std::wstring>{76, L"Installing .NET Desktop Runtime 10..."}));
    // Between them, the download: the text shows the download's percentage,
    // the report that percentage mapped into 15..70.
    int last = -1;
    for (size_t i = 1; i + 2 < reports.size(); ++i) {
        const std::wstring& text = reports[i].text;
        ASSERT_EQ(text.rfind(attempt + L" ", 0), 0u) << text;
        ASSERT_EQ(text.back(), L'%') << text;
        const int downloaded = std::stoi(text.substr(attempt.size() + 1));
        EXPECT_EQ(reports[i].percent, downloaded * 55 / 100 + 15) << text;
        EXPECT_GE(downloaded, last);
        last = downloaded;
    }
    EXPECT_EQ(last, 100);
}

TEST_F(RuntimeFlow, SuccessCodesAndForcedInstallation)
{
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    const struct {
        DWORD exitCode;
        bool alreadyPresent;
        bool force;
    } cases[] = {{3010, false, false}, {1641, false, false}, {0, true, true}};
    for (const auto& c : cases) {
        test::PrerequisiteRegistrations clean;
        if (c.alreadyPresent) {
            test::RegisterRuntime();
        }
        test::SetFixtureOrder(L"RuntimeExitCode", c.exitCode);
        Options options;
        options.forceRuntime = c.force;
        EXPECT_EQ(Ensure(options), L"") << c.exitCode;
        EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 1u) << c.exitCode;
    }
}

// An accepted exit code is not enough: the runtime must be found afterwards,
// also when its registration appears a while after the installer has ended.
TEST_F(RuntimeFlow, AcceptedExitCodeStillNeedsTheRuntimeToBeFoundAfterwards)
{
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    const struct {
        DWORD registers;
        DWORD registerDelayMs;
        std::wstring failure;
        DWORD starts;
    } cases[] = {
        {1, 2000, L"", 1},
        {0, 0, EnglishFinal + L".NET Desktop Runtime 10 was not detected after setup.", 3},
    };
    for (const auto& c : cases) {
        test::PrerequisiteRegistrations clean;
        test::SetFixtureOrder(L"RuntimeExitCode", DWORD(0));
        test::SetFixtureOrder(L"RuntimeRegisters", c.registers);
        test::SetFixtureOrder(L"RuntimeRegisterDelayMs", c.registerDelayMs);
        EXPECT_EQ(Ensure(WithLanguage(L"en")), c.failure) << c.registerDelayMs;
        EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), c.starts) << c.registerDelayMs;
        EXPECT_EQ(IsDesktopRuntimeInstalled(), c.failure.empty());
    }
}

TEST_F(RuntimeFlow, RefusedExitCodeIsRetriedWithFreshDownloadsAndGrowingPauses)
{
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    test::SetFixtureOrder(L"RuntimeExitCode", DWORD(1602));
    test::SetFixtureOrder(L"RuntimeRegisters", DWORD(0));
    const size_t downloads = Downloads();

    EXPECT_EQ(Ensure(WithLanguage(L"en")), EnglishFinal + L".NET Desktop Runtime setup exited with code 1602.");

    EXPECT_EQ(Downloads(), downloads + 3);
    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 3u);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / InstallerName));
    // The pause after attempt n lies between its installing report and the
    // first report of attempt n + 1, together with the installer's own run.
    std::vector<ULONGLONG> installing, attemptStarts;
    for (const Report& report : reports) {
        if (report.percent == 76) {
            installing.push_back(report.at);
        }
        if (report.percent == 15 && report.text.back() == L'.') {
            attemptStarts.push_back(report.at);
        }
    }
    ASSERT_EQ(installing.size(), 3u);
    ASSERT_EQ(attemptStarts.size(), 3u);
    EXPECT_GE(attemptStarts[1] - installing[0], 1000u);
    EXPECT_GE(attemptStarts[2] - installing[1], 2000u);
    EXPECT_EQ(reports[0].text, L"Downloading .NET Desktop Runtime 10 (1/3)...");
}

TEST_F(RuntimeFlow, EveryAttemptFailureEndsInTheFinalTextWithTheLastMessage)
{
    const struct {
        const wchar_t* served;  // null: nothing to download
        std::wstring lastMessage;
    } cases[] = {
        {nullptr, L"The Microsoft download server returned HTTP 404."},
        {L"runtime-unsigned.exe", L"The .NET Desktop Runtime checksum does not match Microsoft release metadata."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(test::ServedFile(InstallerName));
        if (c.served != nullptr) {
            test::ServeRuntimeInstaller(c.served);
        }
        EXPECT_EQ(Ensure(WithLanguage(L"en")), EnglishFinal + c.lastMessage);
    }
    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 0u);
}

TEST_F(RuntimeFlow, TestModeVerifiesWithoutInstallingAndTheJobReportsDone)
{
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    test::RegisterRuntime();  // present or not, the test mode downloads
    Options options;
    options.silent = true;
    options.testRuntimeDownload = true;
    EXPECT_EQ(RunSetupJob(options, Recorder()), 0);

    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 0u);
    ASSERT_GE(reports.size(), 5u);
    EXPECT_EQ(Plain().front(), (std::pair<int, std::wstring>{15, L"Downloading .NET Desktop Runtime 10 (1/3)..."}));
    EXPECT_EQ(Plain()[1].first, 15);
    EXPECT_EQ(Plain()[reports.size() - 4].first, 70);
    EXPECT_EQ(Plain()[reports.size() - 3], (std::pair<int, std::wstring>{72, L"Verifying the Microsoft installer..."}));
    EXPECT_EQ(Plain()[reports.size() - 2],
              (std::pair<int, std::wstring>{100, L"The .NET installer was verified successfully."}));
    EXPECT_EQ(Plain().back(), (std::pair<int, std::wstring>{100, L"Done."}));
}

std::wstring ErrorLogText()
{
    const std::string bytes = test::ReadFileBytes(TempFile(L"Vidlark-bootstrapper-error.log"));
    if (bytes.size() < 2) {
        return L"";
    }
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
}

TEST_F(RuntimeFlow, SilentSetupRunsTheStepBeforeItsOtherWork)
{
    // A file of the payload's names that no installation owns is refused by
    // the transaction, which runs after the step (the folder's place is
    // checked before it): the refusal shows that the run went past it.
    const std::filesystem::path target = folder.Path() / L"Vidlark";
    test::WriteFileBytes(target / L"Vidlark.exe", "the user's");
    const std::wstring install = L"--silent --dir \"" + target.wstring() + L"\"";
    const std::wstring refusalStart = L"The installation folder holds a file that Vidlark did not install: ";
    const auto refused = [&] {
        const std::wstring text = ErrorLogText();
        return text.starts_with(refusalStart) && text.ends_with(L"\\Vidlark.exe");
    };
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    test::RegisterRuntime();
    const size_t downloads = Downloads();
    // Present: nothing downloaded, and the run goes on to the transaction.
    EXPECT_EQ(test::RunProgram(VIDLARK_TEST_LOCAL_SETUP_EXE, install, 120000), 1u);
    EXPECT_TRUE(refused()) << WideToUtf8(ErrorLogText());
    EXPECT_EQ(Downloads(), downloads);

    // The test mode downloads and verifies, and starts nothing.
    EXPECT_EQ(test::RunProgram(VIDLARK_TEST_LOCAL_SETUP_EXE, L"--test-runtime-download", 120000), 0u);
    EXPECT_EQ(Downloads(), downloads + 1);
    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 0u);

    // Absent: installed and found again, then on to the transaction.
    test::PrerequisiteRegistrations absent;
    EXPECT_EQ(test::RunProgram(VIDLARK_TEST_LOCAL_SETUP_EXE, install, 120000), 1u);
    EXPECT_TRUE(refused()) << WideToUtf8(ErrorLogText());
    EXPECT_EQ(Downloads(), downloads + 2);
    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 1u);
    EXPECT_TRUE(IsDesktopRuntimeInstalled());
}

std::wstring DirArgumentOf(const std::wstring& folder)
{
    return L"--dir \"" + folder + L"\"";
}

// The WebView2 step comes before any file of the installation is written: a
// run that cannot get WebView2 leaves no installation folder behind.
TEST_F(RuntimeFlow, AWebViewThatCannotBeHadStopsTheInstallBeforeItsFolderIsMade)
{
    test::RegisterRuntime();
    std::filesystem::remove(test::ServedFile(L"MicrosoftEdgeWebview2Setup.exe"));
    const std::wstring install = folder / L"Vidlark";
    const size_t requests = test::CountRequests(L"/MicrosoftEdgeWebview2Setup.exe");

    EXPECT_EQ(test::RunProgram(VIDLARK_TEST_LOCAL_SETUP_EXE, L"--silent " + DirArgumentOf(install), 120000), 1u);

    EXPECT_EQ(ErrorLogText(), L"The Microsoft download server returned HTTP 404.");
    EXPECT_GT(test::CountRequests(L"/MicrosoftEdgeWebview2Setup.exe"), requests);
    EXPECT_FALSE(std::filesystem::exists(install));
}

// Neither prerequisite matters to an uninstall: one on a machine that has
// neither runtime downloads and starts nothing, and still removes everything.
TEST_F(RuntimeFlow, AnUninstallWithoutEitherRuntimeDownloadsNothing)
{
    const std::wstring install = folder / L"Vidlark";
    {
        test::RuntimeRegistrationGuard present;
        ASSERT_EQ(test::RunProgram(VIDLARK_TEST_LOCAL_SETUP_EXE, L"--silent " + DirArgumentOf(install), 120000), 0u)
            << WideToUtf8(ErrorLogText());
    }
    // The checks after the uninstall mean something only if the install put
    // these very files there.
    const std::wstring program = install + L"\\Vidlark.exe";
    const std::wstring marker = install + L"\\.vidlark-install.json";
    ASSERT_TRUE(std::filesystem::exists(program));
    ASSERT_TRUE(std::filesystem::exists(marker));
    ASSERT_FALSE(IsDesktopRuntimeInstalled());
    // Both are there to be had: only the uninstall's own choice keeps them away.
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    test::ServeWebViewBootstrapper(L"webview-signed.exe");
    const size_t downloads = Downloads();
    const size_t bootstrappers = test::CountRequests(L"/MicrosoftEdgeWebview2Setup.exe");

    EXPECT_EQ(test::RunProgram(VIDLARK_TEST_LOCAL_SETUP_EXE, L"--silent --uninstall --from-temp " + DirArgumentOf(install),
                               120000),
              0u)
        << WideToUtf8(ErrorLogText());

    EXPECT_EQ(Downloads(), downloads);
    EXPECT_EQ(test::CountRequests(L"/MicrosoftEdgeWebview2Setup.exe"), bootstrappers);
    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 0u);
    EXPECT_EQ(test::ReadFixtureCount(L"WebViewStarts"), 0u);
    EXPECT_FALSE(std::filesystem::exists(program));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// The same step from a Downloads folder holding planted copies of the system
// DLLs the download and the verification use: none of them is loaded.
TEST_F(RuntimeFlow, PlantedDllsBesideTheSetupProgramAreNotLoaded)
{
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    test::PlantedDllFolder downloads(VIDLARK_TEST_LOCAL_SETUP_EXE, L"VidlarkSetupLocalDownloads (1).exe");
    EXPECT_EQ(test::RunProgram(downloads.Program(), L"--test-runtime-download", 120000), 0u) << WideToUtf8(ErrorLogText());
    EXPECT_EQ(downloads.LoadedDlls(), std::vector<std::wstring>{});
}

TEST_F(RuntimeFlow, SilentSetupGivesTheFinalTextInItsLanguageWithTheEnglishMessage)
{
    test::ServeRuntimeInstaller(L"runtime-signed.exe");
    test::SetFixtureOrder(L"RuntimeExitCode", DWORD(1602));
    test::SetFixtureOrder(L"RuntimeRegisters", DWORD(0));
    EXPECT_EQ(test::RunProgram(VIDLARK_TEST_LOCAL_SETUP_EXE, L"--silent --language ru", 180000), 1u);
    EXPECT_EQ(ErrorLogText(), RussianFinal + L".NET Desktop Runtime setup exited with code 1602.");
    EXPECT_EQ(test::ReadFixtureCount(L"RuntimeStarts"), 3u);
}

}  // namespace
}  // namespace vidlark

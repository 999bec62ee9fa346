/*
 * Runs the whole setup job inside the test process and looks at its return code, its progress
 * reports and what it leaves in the temporary folder. The fixture clears the folder named after
 * this process before and after each test and gathers the progress calls into one list. Most runs
 * use the silent extract mode, which needs no installation; one goes on to the transaction and is
 * refused there. Other cases cover a foreign processor, a folder name already taken and a file
 * that is held open.
 */
#include "base/errors.h"
#include "install/setup_job.h"

#include "support/failure_matchers.h"
#include "support/prerequisite_rig.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <utility>
#include <vector>

// This test executable carries the built payload as its resource 101, so the
// job's extract test mode runs for real in-process.

namespace vidlark {
namespace {

using Reports = std::vector<std::pair<int, std::wstring>>;

// The process ID in the name keeps test processes that run side by side out of each other's
// folder. The tests must build the same name as the job, or their checks that it is gone would
// pass for nothing.
std::filesystem::path JobFolder()
{
    return std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(GetCurrentProcessId()));
}

class SetupJob : public ::testing::Test {
protected:
    // Process IDs are reused, so a run that was killed may have left a folder of this very name.
    void SetUp() override { std::filesystem::remove_all(JobFolder()); }
    void TearDown() override { std::filesystem::remove_all(JobFolder()); }

    // Reports are appended and not reset here, so a test that runs the job more than once has to
    // clear them in between.
    int Run(const Options& options) { return RunSetupJob(options, [this](int p, const std::wstring& s) { reports.emplace_back(p, s); }); }

    Reports reports;
};

Options ExtractTest(const wchar_t* language = L"en")
{
    Options options;
    options.silent = true;
    options.testCoreExtract = true;
    options.language = language;
    return options;
}

TEST_F(SetupJob, RefusesOtherProcessorsBeforeCreatingAnything)
{
    // The architecture is passed in as the last argument, so the refusal can be tested on an x64
    // machine. The unknown value must be refused as well, not taken for x64.
    for (const WORD architecture : {WORD(PROCESSOR_ARCHITECTURE_ARM64), WORD(PROCESSOR_ARCHITECTURE_INTEL),
                                    WORD(PROCESSOR_ARCHITECTURE_IA64), WORD(PROCESSOR_ARCHITECTURE_UNKNOWN)}) {
        EXPECT_THAT(
            [&] {
                RunSetupJob(ExtractTest(), [this](int p, const std::wstring& s) { reports.emplace_back(p, s); },
                            /* handOver */ {}, architecture);
            },
            test::ThrowsFailure(L"Vidlark requires 64-bit Windows on an x64 processor."))
            << "architecture " << architecture;
        EXPECT_FALSE(std::filesystem::exists(JobFolder()));
    }
    // The refusal comes before the first progress report, for all four architectures.
    EXPECT_TRUE(reports.empty());
}

TEST_F(SetupJob, ExtractTestReportsDoneInTheJobsLanguageAndLeavesNoFolder)
{
    // "RU" gives the English text: the language is compared with its case, and what is not
    // recognised falls back to English.
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> cases = {
        {L"en", L"Done."}, {L"ru", L"Готово."}, {L"RU", L"Done."}};
    for (const auto& [language, done] : cases) {
        reports.clear();
        EXPECT_EQ(Run(ExtractTest(language)), 0);
        EXPECT_EQ(reports, (Reports{{100, done}}));
        EXPECT_FALSE(std::filesystem::exists(JobFolder()));
    }
}

TEST_F(SetupJob, AFolderOfItsNameIsNeitherUsedNorEmptied)
{
    // A file where the job extracts would make the file system refuse the
    // folder, were the job to take the folder over: it makes its own.
    std::filesystem::create_directories(JobFolder());
    test::WriteFileBytes(JobFolder() / L"app", "in the way");
    EXPECT_EQ(Run(ExtractTest()), 0);
    EXPECT_EQ(test::ReadFileBytes(JobFolder() / L"app"), "in the way");
    // The name with a suffix is looked at too, because a job that steps aside for the taken folder
    // must still remove the one it made.
    EXPECT_FALSE(std::filesystem::exists(JobFolder().wstring() + L"-1"));
    EXPECT_EQ(reports, (Reports{{100, L"Done."}}));
}

TEST_F(SetupJob, AFailingTransactionLeavesNoJobFolder)
{
    // The runtime is present, so the job reaches the transaction at once,
    // which refuses the drive root.
    test::PrerequisiteRegistrations registrations;
    test::RegisterRuntime();
    Options options;
    options.silent = true;
    options.installDir = L"C:\\";
    EXPECT_THAT([&] { Run(options); }, test::ThrowsFailure(L"A drive root cannot be used for installation."));
    EXPECT_FALSE(std::filesystem::exists(JobFolder()));
}

TEST_F(SetupJob, AFolderThatCannotBeRemovedDoesNotFailTheJob)
{
    std::filesystem::create_directories(JobFolder());
    const std::wstring held = (JobFolder() / L"held.txt").wstring();
    // The handle shares reading but not deletion, so Windows refuses to delete the file, and with
    // it the folder, for as long as it is open.
    const HANDLE file = CreateFileW(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Run(ExtractTest()), 0);
    // Closed before the fixture's TearDown, where remove_all would otherwise throw on the locked
    // file.
    CloseHandle(file);
    EXPECT_EQ(reports, (Reports{{100, L"Done."}}));
}

}  // namespace
}  // namespace vidlark

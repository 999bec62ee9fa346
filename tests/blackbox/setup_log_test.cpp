/*
 * Runs the built setup programs as child processes and checks the log that each run leaves behind.
 * Most tests start a program, wait for it to exit, then hand its process id to SetupLogLines and
 * compare the text of that run's lines. The wait has to come first, because the exit code is the
 * last line of a run. Other tests read the whole file to check its record form, or put a folder, a
 * link, a full log or a missing temporary folder in the way and check what the run then does.
 */
#include "installation_fixture.h"

#include "base/product_version.h"
#include "base/unique_handle.h"

#include <optional>
#include <regex>

namespace vidlark::test {
namespace {

using SetupLogFile = InstallationTest;

// Two minutes, in milliseconds: the limit for a wait on one child process, which may be doing a
// complete install or uninstall.
constexpr DWORD RunTimeoutMs = 120000;

// The names of the steps that ended, in order, with whether each failed.
std::vector<std::string> EndedSteps(const std::vector<std::string>& lines)
{
    // The duration differs from run to run, so it is matched but not captured. "Creating the
    // shortcuts: done in 12 ms" gives the name "Creating the shortcuts" and the outcome "done in".
    static const std::regex ended(R"((.*): (done in|failed after) [0-9]+ ms)");
    std::vector<std::string> steps;
    for (const std::string& line : lines) {
        std::smatch match;
        // The whole line has to match, so lines that end no step, such as "Exit code 0", are
        // passed over.
        if (std::regex_match(line, match, ended)) {
            // "Extracting: failed after 3 ms" becomes "Extracting (failed)", so one comparison of
            // strings covers both the order and the outcome of the steps.
            steps.push_back(match[1].str() + (match[2] == "failed after" ? " (failed)" : ""));
        }
    }
    return steps;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    // Compares complete lines; a line that merely contains the text does not count.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(SetupLogFile, ASilentInstallLogsItsCommandLineEveryStepAndItsResult)
{
    // The space in the name means the path reaches the program whole only if it is quoted on the
    // command line.
    const std::wstring folder = temp / L"Vid lark";
    const std::wstring arguments = L"--silent " + DirArgument(folder);
    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, arguments);
    ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 0u) << ErrorLogMessage();

    const std::vector<std::string> lines = SetupLogLines(setup.id);
    // This has to stop the test: front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(lines.empty()) << "nothing in " << SetupLog();
    // rfind with position 0 tries only the start of the line, so a result of 0 means "starts
    // with". The version macro is a string literal that joins its neighbours, so the expected text
    // follows the build.
    EXPECT_EQ(lines.front().rfind("Vidlark Setup " VIDLARK_VERSION_TEXT " started: ", 0), 0u) << lines.front();
    EXPECT_NE(lines.front().find(Utf8(arguments)), std::string::npos) << lines.front();
    EXPECT_TRUE(HasLine(lines, "Installing into " + Utf8(folder)));
    // Comparing the whole list makes a missing, extra, reordered or failed step fail the test. A
    // step added to or renamed in the install has to be changed here too.
    EXPECT_EQ(EndedSteps(lines), (std::vector<std::string>{
                                     "Checking the setup program's payload",
                                     "Making sure of the .NET Desktop Runtime",
                                     "Extracting the payload",
                                     "Checking the payload's product",
                                     "Checking what the installation folder holds",
                                     "Checking the free space",
                                     "Making sure of the WebView2 runtime",
                                     "Stopping running copies of the application",
                                     "Carrying over the legacy product's data",
                                     "Copying the application files",
                                     "Registering the browser hosts",
                                     "Removing what the earlier version alone owned",
                                     "Writing the Add/Remove Programs entry",
                                     "Creating the shortcuts",
                                     "Removing the legacy product",
                                 }));
    // size() is unsigned: with a single line, size() - 2 would wrap round to a huge index.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Succeeded.");
    EXPECT_EQ(lines.back(), "Exit code 0");
}

// A warning tells an administrator that something was left undone: a repair
// that did all it should must not cry wolf, or real warnings get ignored.
TEST_F(SetupLogFile, ARepairIntoTheSameFolderLogsNoWarning)
{
    const std::wstring folder = temp / L"Vid lark";
    // The first install is only preparation; it makes the next run a repair.
    ASSERT_TRUE(Install(folder));

    ChildProcess repair = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(folder));
    ASSERT_EQ(WaitForExit(repair, RunTimeoutMs), 0u) << ErrorLogMessage();

    // Picking the lines by the repair's own process id keeps those of the first install out of the
    // check.
    const std::vector<std::string> lines = SetupLogLines(repair.id);
    ASSERT_FALSE(lines.empty()) << "nothing in " << SetupLog();
    EXPECT_EQ(lines.back(), "Exit code 0");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
    }
}

TEST_F(SetupLogFile, AFailingRunLogsTheFailedStepTheMessageAndTheExitCode)
{
    // This program carries an empty payload, so its first step still succeeds and the extraction
    // is the step that fails.
    ChildProcess setup = StartProgram(VIDLARK_TEST_EMPTY_SETUP_EXE, L"--test-core-extract");
    ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 1u);

    const std::vector<std::string> lines = SetupLogLines(setup.id);
    EXPECT_EQ(EndedSteps(lines), (std::vector<std::string>{"Checking the setup program's payload",
                                                           "Extracting the payload and running the self-test (failed)"}));
    ASSERT_GE(lines.size(), 2u);
    // The message comes just before the exit code, in the place where a successful run has
    // "Succeeded."
    EXPECT_EQ(lines[lines.size() - 2], "Failed: Payload is empty.");
    EXPECT_EQ(lines.back(), "Exit code 1");
    // The error log keeps its own form.
    EXPECT_EQ(ErrorLogBytes(), LogBytes(L"Payload is empty."));
}

TEST_F(SetupLogFile, TheUninstallerAndItsTemporaryCopyBothLogWholeLines)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --uninstall " + DirArgument(folder));
    // The id is needed after the wait, both to find the copy and to pick out the first process's
    // lines.
    const DWORD parentId = setup.id;
    ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 0u);
    // The first process waits for the copy's result, and the copy may still
    // be finishing once that is posted.
    ChildProcess copy = FindUninstallerCopy(parentId);
    // If no copy is found, there is nothing to wait for and its lines are not looked at; the
    // checks of the folder and of the whole file below still apply.
    if (copy.process) {
        EXPECT_EQ(WaitForExit(copy, RunTimeoutMs), 0u);
        const std::vector<std::string> copyLines = SetupLogLines(copy.id);
        ASSERT_FALSE(copyLines.empty());
        EXPECT_EQ(copyLines.back(), "Exit code 0");
    }
    EXPECT_FALSE(std::filesystem::exists(folder + L"\\.vidlark-install.json"));

    const std::vector<std::string> parentLines = SetupLogLines(parentId);
    ASSERT_FALSE(parentLines.empty());
    EXPECT_EQ(parentLines.back(), "Exit code 0");
    EXPECT_TRUE(HasLine(parentLines, "The temporary copy of the setup program ended the uninstall."));

    // Every line of the file is one whole record.
    static const std::regex record(R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z \[[0-9]+\] .*)");
    const std::string content = ReadFileBytes(SetupLog());
    // The loop below relies on this ending. Without a last line break, find would return npos, end
    // + 2 would wrap round to 1, and the loop would start over near the beginning and never
    // finish.
    ASSERT_TRUE(content.size() >= 2 && content.substr(content.size() - 2) == "\r\n");
    size_t uninstallLines = 0;
    for (size_t start = 0; start < content.size();) {
        const size_t end = content.find("\r\n", start);
        const std::string line = content.substr(start, end - start);
        // The dot in the pattern matches no line break, so a stray one inside a record fails here,
        // as does a line torn by the other writer.
        EXPECT_TRUE(std::regex_match(line, record)) << line;
        // Two processes take part in the uninstall, but the line that announces it may appear just
        // once in the file.
        uninstallLines += line.find("] Uninstalling from " + Utf8(folder)) != std::string::npos ? 1 : 0;
        start = end + 2;
    }
    EXPECT_EQ(uninstallLines, 1u);
}

TEST_F(SetupLogFile, ALogThatCannotBeWrittenNeverFailsARun)
{
    const std::filesystem::path aside = SetupLog().wstring() + L".aside";
    // A leftover from an interrupted run goes first. Otherwise, with no log present now, the
    // restore below would bring that old file back as the log.
    std::filesystem::remove(aside);
    if (std::filesystem::exists(SetupLog())) {
        std::filesystem::rename(SetupLog(), aside);
    }
    // A folder where the log should be: no line can be written.
    std::filesystem::create_directory(SetupLog());
    const std::optional<DWORD> code = RunProgram(VIDLARK_TEST_SETUP_EXE, L"--test-core-extract", RunTimeoutMs);
    // remove() deletes the folder only if it is empty. It has to go before the real log can take
    // its name back.
    std::filesystem::remove(SetupLog());
    if (std::filesystem::exists(aside)) {
        std::filesystem::rename(aside, SetupLog());
    }
    // The code is an optional, and an empty one compares unequal to 0, so a run without an exit
    // code fails here too.
    EXPECT_EQ(code, 0u);
    // The trouble with the setup log must not turn up as an error of the run either.
    EXPECT_FALSE(std::filesystem::exists(ErrorLog()));
}

TEST_F(SetupLogFile, NeitherLogIsWrittenThroughALink)
{
    // Symbolic links made on the host (tests/blackbox/make_install_link_fixture.sh);
    // Wine reads them as plain files.
    const std::wstring symbolic = L"C:\\vidlark-install-links\\log-temp";
    const std::wstring symbolicTarget = L"C:\\vidlark-install-links\\log-target.txt";
    ASSERT_TRUE(std::filesystem::exists(symbolicTarget)) << "run through ctest, which makes the fixture";
    // Second names of one file, made here.
    const std::wstring hard = temp / L"hard";
    const std::wstring hardTarget = temp / L"hard-target.txt";
    WriteFileBytes(hardTarget, "someone's file\n");
    std::filesystem::create_directories(hard);
    for (const wchar_t* log : {L"\\Vidlark-setup.log", L"\\Vidlark-bootstrapper-error.log"}) {
        // Both log names become further names of one file, so a write through either of them would
        // show in the target's bytes.
        ASSERT_TRUE(CreateHardLinkW((hard + log).c_str(), hardTarget.c_str(), nullptr)) << GetLastError();
    }

    for (const auto& [folder, target] : {std::pair{symbolic, symbolicTarget}, std::pair{hard, hardTarget}}) {
        SCOPED_TRACE(Utf8(folder));
        {
            // The override ends with this block, so the temporary folder is back to normal before
            // the target is read.
            const TemporaryFolderOverride override(folder);
            // A failing silent run writes both logs.
            EXPECT_EQ(RunSetup(L"--silent --dir C:\\"), 1u);
        }
        // The exact bytes show that the file was neither appended to nor emptied and rewritten.
        EXPECT_EQ(ReadFileBytes(target), "someone's file\n");
    }
}

TEST_F(SetupLogFile, ADanglingLinkAtALogsNameCreatesNothing)
{
    // Made on the host: both logs' names in dangling-log-temp are links to
    // no-log-here.txt, which does not exist. Opening either "always" would
    // create that file.
    const std::wstring fixture = L"C:\\vidlark-install-links";
    ASSERT_TRUE(std::filesystem::exists(fixture + L"\\dangling-log-temp")) << "run through ctest, which makes the fixture";
    {
        const TemporaryFolderOverride override(fixture + L"\\dangling-log-temp");
        EXPECT_EQ(RunSetup(L"--silent --dir C:\\"), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(fixture + L"\\no-log-here.txt"));
}

TEST_F(SetupLogFile, ALogOfAboutOneMegabyteIsMovedAsideToOnePreviousFile)
{
    const std::filesystem::path previous = std::filesystem::temp_directory_path() / L"Vidlark-setup.previous.log";
    // Set up before the file is written, so that it is removed even when an ASSERT leaves the test
    // early.
    const ScopeExit removePrevious([&] { std::filesystem::remove(previous); });
    // This older content has to disappear: the log moved aside replaces it, and no second previous
    // file is kept.
    WriteFileBytes(previous, "the one before\r\n");
    // 1024 * 1024 is 1048576 bytes, enough for the next run to start a new log.
    const std::string earlierRuns(1024 * 1024, '.');
    WriteFileBytes(SetupLog(), earlierRuns);

    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--test-core-extract");
    ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 0u);
    EXPECT_EQ(ReadFileBytes(previous), earlierRuns);
    const std::string log = ReadFileBytes(SetupLog());
    // Under 65536 bytes, the new log cannot still hold the megabyte of earlier content.
    EXPECT_LT(log.size(), 64u * 1024);
    EXPECT_NE(log.find("] Vidlark Setup 1.6.49 started: "), std::string::npos);
    EXPECT_EQ(SetupLogLines(setup.id).back(), "Exit code 0");
}

TEST_F(SetupLogFile, WithTheTemporaryFolderMissingBothLogsGoToLocalApplicationData)
{
    const std::filesystem::path localData = ShellFolder(CSIDL_LOCAL_APPDATA);
    const std::filesystem::path errorLog = localData / L"Vidlark-bootstrapper-error.log";
    const std::filesystem::path setupLog = localData / L"Vidlark-setup.log";
    const auto removeBoth = [&] {
        std::filesystem::remove(errorLog);
        std::filesystem::remove(setupLog);
    };
    // Files from an earlier run would otherwise pass for this run's logs.
    removeBoth();
    const ScopeExit removeAfter(removeBoth);

    DWORD processId = 0;
    {
        const TemporaryFolderOverride override(L"C:\\vidlark-no-such-temp");
        ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(temp / L"Vidlark"));
        // The child's handle object ends with this block, but the id is still needed to find its
        // lines.
        processId = setup.id;
        ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 1u);
    }
    const std::string message = ReadFileBytes(errorLog);
    const std::string expectedStart = LogBytes(L"Could not create the temporary setup folder: ");
    // Only the start is compared, because the text after the colon gives the particular reason for
    // the failure.
    EXPECT_EQ(message.substr(0, expectedStart.size()), expectedStart);
    const std::vector<std::string> lines = SetupLogLines(processId, setupLog);
    ASSERT_FALSE(lines.empty()) << "nothing in " << setupLog;
    EXPECT_EQ(lines.back(), "Exit code 1");
    // The run has to do without the missing folder, not create it.
    EXPECT_FALSE(std::filesystem::exists("C:\\vidlark-no-such-temp"));
}

}  // namespace
}  // namespace vidlark::test

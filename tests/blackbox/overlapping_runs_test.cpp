#include "installation_fixture.h"

#include <algorithm>
#include <optional>

namespace vidlark::test {
namespace {

using OverlappingRuns = InstallationTest;

constexpr DWORD RunTimeoutMs = 180000;

bool WaitUntilHeld(const wchar_t* mutexName, const ChildProcess& holder)
{
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!IsSetupMutexHeld(mutexName)) {
        if (WaitForExit(holder, 0).has_value() || GetTickCount64() > deadline) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

// Whatever a pair of runs left, an uninstall leaves nothing of ours and a
// fresh install then works. Nothing installed is the one refusal allowed.
void ExpectAStateToGoOnFrom(const std::filesystem::path& folder)
{
    const bool nothing = Differences(InstallationState{}, CaptureState(folder)).empty();
    const DWORD code = RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder));
    EXPECT_TRUE(code == 0 || (nothing && ErrorLogMessage() == "Vidlark installation marker not found."))
        << "uninstall exit code " << code << ": " << ErrorLogMessage();
    EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder)), 0u) << ErrorLogMessage();
}

// Two runs of the same user that overlap: the second is started once the
// first holds the lock. Programs are named by what they are: the setup
// program as downloaded, or the copy an installation keeps in its folder.
struct RunPair {
    const char* name;
    bool installedFirst;
    bool firstFromInstallation;
    std::wstring first;
    std::wstring second;
    DWORD secondCode;
    std::string secondMessage;  // in the error log when secondCode is not 0
    bool installedAfter;
};

void PrintTo(const RunPair& pair, std::ostream* out)
{
    *out << pair.name;
}

class OverlappingRunPair : public InstallationTest, public ::testing::WithParamInterface<RunPair> {};

// A logon script started twice, an uninstall while an install runs: the
// second run waits for the first and then does its own work in full, so
// each exit code tells what happened and the state is the second run's.
TEST_P(OverlappingRunPair, TheSecondRunWaitsForTheFirstAndBothEndHonestly)
{
    const RunPair& pair = GetParam();
    const std::filesystem::path folder = temp / L"Vid lark";
    const std::wstring dir = L" " + DirArgument(folder);
    if (pair.installedFirst) {
        ASSERT_TRUE(Install(folder));
    }
    std::filesystem::remove(ErrorLog());
    ChildProcess first = StartProgram(
        pair.firstFromInstallation ? (folder / L"VidlarkSetup.exe").wstring() : VIDLARK_TEST_SETUP_EXE, pair.first + dir);
    ASSERT_TRUE(first.process);
    ASSERT_TRUE(WaitUntilHeld(RunMutexName, first)) << "the first run never took the lock";
    ChildProcess second = StartProgram(VIDLARK_TEST_SETUP_EXE, pair.second + dir);
    ASSERT_TRUE(second.process);

    EXPECT_EQ(WaitForExit(first, RunTimeoutMs), std::optional<DWORD>(0u)) << ErrorLogMessage();
    EXPECT_EQ(WaitForExit(second, RunTimeoutMs), std::optional<DWORD>(pair.secondCode)) << ErrorLogMessage();
    if (pair.secondCode != 0) {
        EXPECT_EQ(ErrorLogMessage(), pair.secondMessage);
    }
    // An uninstaller copy may still be removing what its first process kept.
    for (const ChildProcess* process : {&first, &second}) {
        ChildProcess copy = FindUninstallerCopy(process->id);
        if (copy.process) {
            WaitForExit(copy, RunTimeoutMs);
        }
        std::error_code ignored;
        std::filesystem::remove_all(JobFolder(process->id), ignored);
    }
    const InstallationState state = CaptureState(folder);
    EXPECT_EQ(!state.entryValues.empty(), pair.installedAfter);
    EXPECT_EQ(state.files.count(L"Vidlark.exe") == 1, pair.installedAfter);
    ExpectAStateToGoOnFrom(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, OverlappingRunPair,
    ::testing::Values(RunPair{"InstallAndInstall", false, false, L"--silent", L"--silent", 0, "", true},
                      RunPair{"InstallAndUninstall", false, false, L"--silent", L"--silent --uninstall", 0, "", false},
                      RunPair{"InstallAndRepair", false, false, L"--silent", L"--silent --repair", 0, "", true},
                      RunPair{"UninstallAndUninstall", true, true, L"--uninstall --silent", L"--silent --uninstall", 1,
                              "Vidlark installation marker not found.", false}),
    [](const ::testing::TestParamInfo<RunPair>& info) { return std::string(info.param.name); });

// Each mutex of the lock held on its own, as one part of another run (an
// uninstall's first process, or its copy) holds it: every kind of run waits
// for exactly that part, having changed nothing, and then does its work.
struct HeldPartRun {
    const char* name;
    bool installedFirst;
    bool fromInstallation;
    std::wstring arguments;
    bool installedAfter;
};

void PrintTo(const HeldPartRun& run, std::ostream* out)
{
    *out << run.name;
}

class ARunWhileOnePartOfTheLockIsHeld : public InstallationTest, public ::testing::WithParamInterface<HeldPartRun> {};

TEST_P(ARunWhileOnePartOfTheLockIsHeld, WaitsForThatPart)
{
    const HeldPartRun& run = GetParam();
    const auto hasLoggedItsWait = [](DWORD processId) {
        const std::vector<std::string> lines = SetupLogLines(processId);
        return std::find(lines.begin(), lines.end(), "Waiting for another setup run to end") != lines.end();
    };
    for (const wchar_t* part : {RunMutexName, HandOverMutexName}) {
        SCOPED_TRACE(Utf8(part));
        const std::filesystem::path folder = temp / L"Vidlark";
        if (run.installedFirst) {
            ASSERT_TRUE(Install(folder));
        }
        const InstallationState before = CaptureState(folder);
        std::filesystem::remove(ErrorLog());
        HeldSetupMutex held(part);
        ChildProcess first = StartProgram(
            run.fromInstallation ? (folder / L"VidlarkSetup.exe").wstring() : VIDLARK_TEST_SETUP_EXE,
            run.arguments + L" " + DirArgument(folder));
        ASSERT_TRUE(first.process);
        // The first process of an uninstall, or its copy, says that it waits.
        const ULONGLONG deadline = GetTickCount64() + 60000;
        ChildProcess copy;
        bool waits = false;
        while (!waits && GetTickCount64() < deadline && !WaitForExit(first, 0)) {
            if (!copy.process) {
                copy = FindUninstallerCopy(first.id);
            }
            waits = hasLoggedItsWait(first.id) || (copy.process && hasLoggedItsWait(copy.id));
            Sleep(50);
        }
        EXPECT_TRUE(waits) << "the run did not wait for the held part";
        Sleep(1000);
        EXPECT_FALSE(WaitForExit(first, 0).has_value()) << "the run ended while the part was held";
        EXPECT_EQ(Differences(before, CaptureState(folder)), std::vector<std::string>{});

        held.Release();
        EXPECT_EQ(WaitForExit(first, RunTimeoutMs), std::optional<DWORD>(0u)) << ErrorLogMessage();
        if (!copy.process) {
            copy = FindUninstallerCopy(first.id);
        }
        if (copy.process) {
            WaitForExit(copy, RunTimeoutMs);
        }
        std::error_code ignored;
        std::filesystem::remove_all(JobFolder(first.id), ignored);
        const InstallationState after = CaptureState(folder);
        EXPECT_EQ(!after.entryValues.empty(), run.installedAfter);
        EXPECT_EQ(after.files.count(L"Vidlark.exe") == 1, run.installedAfter);
        if (run.installedAfter) {
            ASSERT_TRUE(Uninstall(folder));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ARunWhileOnePartOfTheLockIsHeld,
    ::testing::Values(HeldPartRun{"Install", false, false, L"--silent", true},
                      HeldPartRun{"Repair", true, true, L"--silent --repair", true},
                      HeldPartRun{"Uninstall", true, true, L"--silent --uninstall", false}),
    [](const ::testing::TestParamInfo<HeldPartRun>& info) { return std::string(info.param.name); });

// The bounded wait: a run that finds another one going for the whole of it
// gives up with the code deployment tools retry on, having changed nothing.
// A lock whose holder was killed is no such run.
TEST_F(OverlappingRuns, ARunGivesUpWith1618OnlyWhileAnotherRunIsAlive)
{
    const std::filesystem::path folder = temp / L"Vidlark";
    {
        const UniqueKernelHandle abandoned = AbandonSetupMutex(RunMutexName);
        EXPECT_TRUE(Install(folder)) << "a lock left by a killed run blocked the next run";
    }
    ASSERT_TRUE(Uninstall(folder));
    const InstallationState before = CaptureState(folder);

    HeldSetupMutex other(RunMutexName);
    const ULONGLONG started = GetTickCount64();
    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder)), 1618u);
    EXPECT_GE(GetTickCount64() - started, 55000u) << "it did not wait for the other run";
    EXPECT_EQ(ErrorLogMessage(), "Another Vidlark setup is running.");
    EXPECT_EQ(Differences(before, CaptureState(folder)), std::vector<std::string>{});
}

// The copy of an uninstall that ends without a word (killed, or ended by a
// tool with any code) has not uninstalled: the first process reports a
// failure, and the installation can still be uninstalled.
TEST_F(OverlappingRuns, AnUninstallWhoseCopyEndsWithoutAResultFails)
{
    const std::filesystem::path folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const InstallationState installed = CaptureState(folder);
    std::filesystem::remove(ErrorLog());
    {
        // Held here, the copy's part of the lock keeps the copy at its start.
        HeldSetupMutex copysPart(HandOverMutexName);
        ChildProcess first =
            StartProgram((folder / L"VidlarkSetup.exe").wstring(), L"--uninstall --silent " + DirArgument(folder));
        ASSERT_TRUE(first.process);
        ChildProcess copy;
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (!(copy = FindUninstallerCopy(first.id)).process && GetTickCount64() < deadline) {
            Sleep(50);
        }
        ASSERT_TRUE(copy.process) << "no uninstaller copy";
        TerminateProcess(copy.process.Get(), 0);
        EXPECT_EQ(WaitForExit(first, RunTimeoutMs), std::optional<DWORD>(1u));
        EXPECT_EQ(ErrorLogMessage(), "The uninstaller ended without reporting a result.");
        const std::vector<std::string> lines = SetupLogLines(first.id);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed: The uninstaller ended without reporting a result."),
                  lines.end());
        std::error_code ignored;
        std::filesystem::remove_all(JobFolder(first.id), ignored);
    }
    EXPECT_EQ(Differences(installed, CaptureState(folder)), std::vector<std::string>{});
    ASSERT_TRUE(Uninstall(folder));
    EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
}

}  // namespace
}  // namespace vidlark::test

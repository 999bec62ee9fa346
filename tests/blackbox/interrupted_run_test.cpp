#include "installation_fixture.h"

#include "base/folder_removal.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

namespace vidlark::test {
namespace {

// Kill points spread evenly over the first four fifths of one measured run:
// a run under load can end sooner than the measured one, and a point after
// the end interrupts nothing.
constexpr int KillPoints = 16;

DWORD KillDelay(ULONGLONG runMs, int point)
{
    return static_cast<DWORD>(runMs * 4 * point / (5 * KillPoints));
}

// Starts the setup program, ends it by force once `wait` returns and removes
// the temporary folder it leaves; `wait` tells whether it was still running.
template <typename Wait>
bool RunAndKillWhen(const std::wstring& arguments, Wait wait)
{
    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, arguments);
    EXPECT_NE(setup.id, 0u);
    const bool interrupted = wait(setup);
    TerminateProcess(setup.process.Get(), 255);
    WaitForExit(setup, 10000);
    RemoveFolderTree((std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(setup.id))).wstring());
    return interrupted;
}

bool RunAndKill(const std::wstring& arguments, DWORD delayMs)
{
    return RunAndKillWhen(arguments, [&](const ChildProcess& setup) { return !WaitForExit(setup, delayMs).has_value(); });
}

// Ends the run the moment `file` appears: the copy takes a few tens of
// milliseconds of a run of seconds, and kill points spread over time rarely
// fall inside it.
bool RunAndKillOnceWritten(const std::wstring& arguments, const std::wstring& file)
{
    return RunAndKillWhen(arguments, [&](const ChildProcess& setup) {
        const ULONGLONG deadline = GetTickCount64() + 120000;
        while (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (WaitForExit(setup, 0).has_value() || GetTickCount64() > deadline) {
                return false;
            }
        }
        return true;
    });
}

// The shortest of three runs, each timed by `run`: the first run after a
// build is slower, and kill points measured against it would fall after the end.
template <typename Run>
ULONGLONG ShortestRunMs(Run run)
{
    ULONGLONG shortest = ~0ULL;
    for (int attempt = 0; attempt < 3; ++attempt) {
        shortest = std::min(shortest, run());
    }
    return shortest;
}

void Report(const char* what, int interrupted, int converged, int points = KillPoints)
{
    std::cout << what << ": " << points << " kill points, " << interrupted << " interrupted a running setup, "
              << converged << " converged\n";
    ::testing::Test::RecordProperty(std::string(what) + " interrupted", interrupted);
    ::testing::Test::RecordProperty(std::string(what) + " converged", converged);
}

class InterruptedRun : public InstallationTest {
protected:
    // No installation recorded and none in `folder`: where each install here starts.
    static void StartAfresh(const std::wstring& folder)
    {
        ForgetInstallations();
        RemoveFolderTree(folder);
    }

    // The shortest of three fresh installs into `folder`.
    static ULONGLONG FreshInstallMs(const std::wstring& folder)
    {
        return ShortestRunMs([&] {
            StartAfresh(folder);
            const ULONGLONG started = GetTickCount64();
            EXPECT_TRUE(Install(folder));
            return GetTickCount64() - started;
        });
    }
};

// Whether the installation in `folder` is `expected`; each difference fails the test.
bool Converged(const InstallationState& expected, const std::wstring& folder)
{
    const std::vector<std::string> differences = Differences(expected, CaptureState(folder));
    for (const std::string& difference : differences) {
        ADD_FAILURE() << difference;
    }
    return differences.empty();
}

// Runs the uninstall once more after an interrupted one and tells whether the
// folder is then as a whole uninstall leaves it. A run killed after its last
// step has nothing left to do, and the second run then finds no
// installation: that is the one refusal allowed here.
bool UninstallAgainConverges(const std::wstring& folder, const InstallationState& clean)
{
    const bool finished = Differences(clean, CaptureState(folder)).empty();
    const DWORD code = RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder));
    EXPECT_TRUE(code == 0 || (finished && ErrorLogMessage() == "Vidlark installation marker not found."))
        << "exit code " << code << ": " << ErrorLogMessage();
    return Converged(clean, folder);
}

// At each kill point of a run that took `runMs`: `prepare`, a run with
// `arguments` killed at that point, and `converges`, which tells whether what
// came next completed the interrupted run. Most points must fall inside a
// running setup, and every one must converge.
template <typename Prepare, typename Converges>
void KillAtEveryPoint(const char* what, ULONGLONG runMs, const std::wstring& arguments, Prepare prepare,
                      Converges converges)
{
    int interrupted = 0;
    int converged = 0;
    for (int point = 1; point <= KillPoints; ++point) {
        const DWORD delayMs = KillDelay(runMs, point);
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms of " + std::to_string(runMs));
        prepare();
        interrupted += RunAndKill(arguments, delayMs) ? 1 : 0;
        converged += converges() ? 1 : 0;
    }
    Report(what, interrupted, converged);
    EXPECT_GE(interrupted, 10);
    EXPECT_EQ(converged, KillPoints);
}

TEST_F(InterruptedRun, AnInstallKilledAnywhereIsCompletedByTheNextRun)
{
    const std::wstring folder = temp / L"Vid lark";
    const ULONGLONG runMs = FreshInstallMs(folder);
    const InstallationState clean = CaptureState(folder);

    KillAtEveryPoint(
        "install", runMs, L"--silent " + DirArgument(folder), [&] { StartAfresh(folder); },
        [&] {
            EXPECT_TRUE(Install(folder));
            return Converged(clean, folder);
        });
}

TEST_F(InterruptedRun, AnInstallKilledAnywhereLeavesNothingOnceUninstalled)
{
    const std::wstring folder = temp / L"Vid lark";
    const std::wstring install = L"--silent " + DirArgument(folder);
    const ULONGLONG runMs = FreshInstallMs(folder);

    // An install killed before it wrote anything leaves no installation to
    // find: that is the one refusal allowed here.
    const auto uninstallConverges = [&] {
        const bool untouched = Differences(InstallationState{}, CaptureState(folder)).empty();
        const DWORD code = RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder));
        EXPECT_TRUE(code == 0 || (untouched && ErrorLogMessage() == "Vidlark installation marker not found."))
            << "exit code " << code << ": " << ErrorLogMessage();
        return Converged(InstallationState{}, folder);
    };
    KillAtEveryPoint("install then uninstall", runMs, install, [&] { StartAfresh(folder); }, uninstallConverges);

    // And once inside the copy, as each file the installation owns appears.
    std::vector<std::string> files = PayloadEntries();
    files.insert(files.end(), {"VidlarkSetup.exe", "com.orvanta.vidlark.json", "com.orvanta.clip_subtitles.json"});
    int interrupted = 0;
    int converged = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE("killed once " + file + " was there");
        StartAfresh(folder);
        interrupted += RunAndKillOnceWritten(install, (std::filesystem::path(folder) / Utf8ToWide(file)).wstring()) ? 1 : 0;
        converged += uninstallConverges() ? 1 : 0;
    }
    const int points = static_cast<int>(files.size());
    Report("install then uninstall, during the copy", interrupted, converged, points);
    EXPECT_EQ(interrupted, points);
    EXPECT_EQ(converged, points);
}

// The states an install leaves when it is stopped as it puts its marker in
// place: written beside it and not yet renamed (whole, or cut off), after
// the files of an earlier run of the same install, or with nothing else
// there. An uninstall finishes the job, and so does the next install.
TEST_F(InterruptedRun, AnInstallStoppedAsItPutsItsMarkerInPlaceIsFinishedByTheNextRun)
{
    const std::wstring folder = temp / L"Vid lark";
    const std::filesystem::path marker = std::filesystem::path(folder) / L".vidlark-install.json";
    const std::filesystem::path partial = std::filesystem::path(folder) / L".vidlark-install.json.partial";
    StartAfresh(folder);
    ASSERT_TRUE(Install(folder));
    const InstallationState installed = CaptureState(folder);
    const std::string markerBytes = ReadFileBytes(marker);

    const struct {
        const char* name;
        std::function<void()> leave;
        bool nothingToFind;  // only a cut-off copy: the uninstall may say it found no installation
    } states[] = {
        {"the files and a whole marker beside its place",
         [&] {
             ASSERT_TRUE(Install(folder));
             std::filesystem::rename(marker, partial);
         },
         false},
        {"a whole marker beside its place alone",
         [&] {
             StartAfresh(folder);
             WriteFileBytes(partial, markerBytes);
         },
         false},
        {"a marker cut off as it was written",
         [&] {
             StartAfresh(folder);
             WriteFileBytes(partial, markerBytes.substr(0, markerBytes.size() / 2));
         },
         true},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        state.leave();
        ASSERT_FALSE(std::filesystem::exists(marker));
        const DWORD code = RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder));
        EXPECT_TRUE(code == 0 || (state.nothingToFind && ErrorLogMessage() == "Vidlark installation marker not found."))
            << "exit code " << code << ": " << ErrorLogMessage();
        EXPECT_TRUE(Converged(InstallationState{}, folder));

        SCOPED_TRACE("then installed again");
        state.leave();
        EXPECT_TRUE(Install(folder)) << ErrorLogMessage();
        EXPECT_TRUE(Converged(installed, folder));
        EXPECT_FALSE(std::filesystem::exists(partial));
    }
}

TEST_F(InterruptedRun, AHostKeyLeftEmptyByAStoppedRegistrationGoesWithTheUninstall)
{
    // A run killed between creating a host key and setting its value.
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    RegDeleteTreeW(HKEY_CURRENT_USER, HostKeys[1].c_str());
    UniqueRegistryKey created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, HostKeys[1].c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, created.Put(),
                              nullptr),
              ERROR_SUCCESS);
    created = UniqueRegistryKey();

    ASSERT_TRUE(Uninstall(folder));
    EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
}

TEST_F(InterruptedRun, PartialManifestsLeftByAStoppedInstallGoWithTheUninstall)
{
    // Each manifest is written beside itself and renamed into place: a run
    // killed in between leaves the partial copy, with the whole installation
    // (an upgrade, or the final list) or with the marker alone (the first list).
    const std::wstring folder = temp / L"Vidlark";
    for (const bool markerAlone : {false, true}) {
        SCOPED_TRACE(markerAlone ? "marker alone" : "whole installation");
        ForgetInstallations();
        RemoveFolderTree(folder);
        ASSERT_TRUE(Install(folder));
        if (markerAlone) {
            for (const std::wstring& file : FilesBelow(folder)) {
                if (file != L".vidlark-install.json") {
                    std::filesystem::remove(folder + L"\\" + file);
                }
            }
        } else {
            WriteFileBytes(folder + L"\\.vidlark-install.json.partial", "{\"product\": \"Vid");
        }
        WriteFileBytes(folder + L"\\.vidlark-files.json.partial", "[\"Vidlark.exe\", \"ext");

        ASSERT_TRUE(Uninstall(folder));
        EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
    }
}

TEST_F(InterruptedRun, AnUninstallKilledAnywhereIsCompletedByTheNextRun)
{
    const std::wstring folder = temp / L"Vid lark";
    const std::wstring uninstall = L"--silent --uninstall --from-temp " + DirArgument(folder);
    WriteFileBytes(folder + L"\\user.txt", "user");
    const ULONGLONG runMs = ShortestRunMs([&] {
        EXPECT_TRUE(Install(folder));
        const ULONGLONG started = GetTickCount64();
        EXPECT_TRUE(Uninstall(folder));
        return GetTickCount64() - started;
    });
    const InstallationState clean = CaptureState(folder);
    ASSERT_EQ(clean.files.size(), 1u);

    KillAtEveryPoint(
        "uninstall", runMs, uninstall,
        [&] {
            ForgetInstallations();
            EXPECT_TRUE(Install(folder));
        },
        [&] { return UninstallAgainConverges(folder, clean); });
}

// The uninstall as the Add/Remove Programs entry runs it, its temporary copy
// killed at points spread over the copy's life. The first process reports a
// failure unless the copy had posted its result; the next uninstall finishes.
TEST_F(InterruptedRun, AnUninstallWhoseCopyIsKilledAnywhereIsCompletedByTheNextRun)
{
    const std::wstring folder = temp / L"Vid lark";
    const std::wstring program = folder + L"\\VidlarkSetup.exe";
    const std::wstring quiet = L"--uninstall --silent " + DirArgument(folder);
    WriteFileBytes(folder + L"\\user.txt", "user");
    const auto removeJobFolders = [](DWORD first, DWORD copy) {
        for (const DWORD id : {first, copy}) {
            RemoveFolderTree((std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(id))).wstring());
        }
    };
    // Runs the uninstall, waits `killAfterMs` after its copy has started and
    // kills the copy (never, when null); the first process's exit code.
    const auto uninstall = [&](std::optional<DWORD> killAfterMs, ULONGLONG* copyMs) {
        ChildProcess first = StartProgram(program, quiet);
        EXPECT_TRUE(first.process);
        ChildProcess copy;
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (!(copy = FindUninstallerCopy(first.id)).process && !WaitForExit(first, 0) &&
               GetTickCount64() < deadline) {
            Sleep(10);
        }
        const ULONGLONG started = GetTickCount64();
        if (copy.process && killAfterMs && !WaitForExit(copy, *killAfterMs)) {
            TerminateProcess(copy.process.Get(), 255);
        }
        const DWORD code = WaitForExit(first, 120000).value_or(9999);
        if (copy.process) {
            WaitForExit(copy, 120000);
        }
        if (copyMs) {
            *copyMs = GetTickCount64() - started;
        }
        removeJobFolders(first.id, copy.id);
        return code;
    };
    const ULONGLONG runMs = ShortestRunMs([&] {
        EXPECT_TRUE(Install(folder));
        ULONGLONG copyMs = 0;
        EXPECT_EQ(uninstall(std::nullopt, &copyMs), 0u) << ErrorLogMessage();
        return copyMs;
    });
    const InstallationState clean = CaptureState(folder);
    ASSERT_EQ(clean.files.size(), 1u);

    int interrupted = 0;
    int converged = 0;
    for (int point = 1; point <= KillPoints; ++point) {
        SCOPED_TRACE("copy killed after " + std::to_string(KillDelay(runMs, point)) + " ms of " +
                     std::to_string(runMs));
        ForgetInstallations();
        ASSERT_TRUE(Install(folder));
        std::filesystem::remove(ErrorLog());
        const DWORD code = uninstall(KillDelay(runMs, point), nullptr);
        // 0 only once the copy had removed what it could and said so.
        if (code == 0) {
            EXPECT_TRUE(RegistryValues(EntryKey).empty());
        } else {
            ++interrupted;
            EXPECT_EQ(code, 1u);
            EXPECT_EQ(ErrorLogMessage(), "The uninstaller ended without reporting a result.");
        }
        converged += UninstallAgainConverges(folder, clean) ? 1 : 0;
    }
    Report("uninstall, its copy killed", interrupted, converged);
    EXPECT_GE(interrupted, 8);
    EXPECT_EQ(converged, KillPoints);
}

}  // namespace
}  // namespace vidlark::test

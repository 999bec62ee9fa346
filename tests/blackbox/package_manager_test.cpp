/*
 * Runs setup with the command lines a deployment tool would use, then checks the exit code, the
 * error message and what is left on disk, in the registry and in the logs. A state taken before
 * the run, of the usual log or of the installation, is what a later check compares with, so a
 * refused run must show no difference. Version cases are staged by rewriting the marker file after
 * an ordinary install, the full disk by a separate setup program. Refusals are compared as text in
 * English and Russian, so rewording one in the program means changing it here.
 */
#include "installation_fixture.h"

#include "base/product_version.h"
#include "base/text_conversion.h"
#include "support/setup_log_watch.h"

#include <regex>

namespace vidlark::test {
namespace {

// What package managers and inventory tools rely on: the log they name, the
// code of a downgrade, and a refusal of a disk too full for the install.
using PackageManager = InstallationTest;

// For runs started with StartProgram, whose process id is needed afterwards to find their log
// lines or their copy. RunSetup serves where the exit code is enough.
constexpr DWORD RunTimeoutMs = 120000;

// Keeps a path with spaces one argument. Nothing is escaped: under the usual Windows argument
// rules a backslash at the end would make the closing quote a literal one, so pass paths of files,
// not folders with a trailing separator.
std::wstring Quote(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

// Replaces the whole marker in the same layout that the downgrade test expects setup itself to
// write, so the version is the one thing that differs. The version goes in unescaped.
void WriteMarkerVersion(const std::wstring& folder, const std::string& version)
{
    WriteFileBytes(folder + L"\\.vidlark-install.json",
                   "{\n  \"product\": \"Vidlark\",\n  \"version\": \"" + version + "\"\n}");
}

TEST_F(PackageManager, TheNamedLogTakesEveryLineOfTheRunAndOfTheUninstallersCopy)
{
    const std::wstring folder = temp / L"Vidlark";
    // The spaces in the folder name would split the path if the quotes were lost, here or when the
    // first process forwards the option to its copy.
    const std::wstring log = temp / L"logs of runs\\install.log";
    std::filesystem::create_directories(temp / L"logs of runs");
    const SetupLogWatch usualLog;

    ChildProcess install = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --log " + Quote(log) + L" " +
                                                                    DirArgument(folder));
    ASSERT_EQ(WaitForExit(install, RunTimeoutMs), 0u) << ErrorLogMessage();
    const std::vector<std::string> lines = SetupLogLines(install.id, log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("Vidlark Setup " VIDLARK_VERSION_TEXT " started: ")) << lines.front();
    EXPECT_EQ(lines.back(), "Exit code 0");
    EXPECT_TRUE(SetupLogLines(install.id).empty()) << "the usual log got lines of the run too";

    // The copy that uninstalls is started by the first process: it must get
    // the log from the forwarded command line.
    ChildProcess uninstall = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --uninstall --log " + Quote(log) +
                                                                      L" " + DirArgument(folder));
    ASSERT_EQ(WaitForExit(uninstall, RunTimeoutMs), 0u) << ErrorLogMessage();
    // The copy can outlive the process that started it. Waiting for it keeps the log and folder
    // checks below from racing it; if it has already gone, none is found and there is nothing to
    // wait for.
    if (ChildProcess copy = FindUninstallerCopy(uninstall.id); copy.process) {
        EXPECT_EQ(WaitForExit(copy, RunTimeoutMs), 0u);
    }
    // Begins at the bracket that closes the line's prefix, so the search does not depend on what
    // the prefix holds.
    const std::string uninstalling = "] Uninstalling from " + Utf8(folder);
    EXPECT_NE(ReadFileBytes(log).find(uninstalling), std::string::npos);
    EXPECT_EQ(usualLog.Added().find(uninstalling), std::string::npos) << usualLog.Added();
    EXPECT_FALSE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
}

TEST_F(PackageManager, ANamedLogThatCannotBeOpenedFailsTheRunBeforeAnythingChanges)
{
    const std::wstring folder = temp / L"Vidlark";
    // A symbolic link made on the host, which Wine reads as a plain file, and
    // a second name of a file made here.
    const std::wstring symbolicTarget = L"C:\\vidlark-install-links\\log-target.txt";
    ASSERT_TRUE(std::filesystem::exists(symbolicTarget)) << "run through ctest, which makes the fixture";
    const std::string symbolicBytes = ReadFileBytes(symbolicTarget);
    const std::wstring hardTarget = temp / L"someone's.txt";
    WriteFileBytes(hardTarget, "someone's file\n");
    ASSERT_TRUE(CreateHardLinkW((temp / L"hard.log").c_str(), hardTarget.c_str(), nullptr)) << GetLastError();
    std::filesystem::create_directories(temp / L"a folder.log");

    // One path for each reason to refuse: a missing parent folder, a path that is itself a folder,
    // a symbolic link, and a second name of an existing file.
    const std::vector<std::wstring> logs = {
        temp / L"no such folder\\install.log",
        temp / L"a folder.log",
        L"C:\\vidlark-install-links\\log-temp\\Vidlark-setup.log",
        temp / L"hard.log",
    };
    for (const std::wstring& log : logs) {
        SCOPED_TRACE(Utf8(log));
        const SetupLogWatch usualLog;
        EXPECT_EQ(RunSetup(L"--silent --log " + Quote(log) + L" " + DirArgument(folder)), 1u);
        EXPECT_EQ(ErrorLogMessage(), "The setup log cannot be written to " + Utf8(log) +
                                         ". The log file must be in a folder that exists, and cannot be a folder or "
                                         "a link.");
        EXPECT_NE(usualLog.Added().find("] Failed: The setup log cannot be written"), std::string::npos)
            << "the usual log keeps the failure";
        EXPECT_FALSE(std::filesystem::exists(folder));
        EXPECT_TRUE(RegistryValues(EntryKey).empty());
    }
    // A refusal must not create the missing parent, nor truncate or append to a file that a link
    // leads to.
    EXPECT_FALSE(std::filesystem::exists(temp / L"no such folder"));
    EXPECT_EQ(ReadFileBytes(symbolicTarget), symbolicBytes);
    EXPECT_EQ(ReadFileBytes(hardTarget), "someone's file\n");

    // The first path again: one reason is enough here, as only the language of the message
    // changes.
    EXPECT_EQ(RunSetup(L"--silent --language ru --log " + Quote(logs[0]) + L" " + DirArgument(folder)), 1u);
    EXPECT_EQ(ErrorLogMessage(), Utf8(L"Не удаётся записать журнал установки в " + logs[0] +
                                      L". Файл журнала должен лежать в существующей папке и не может быть папкой "
                                      L"или ссылкой."));
}

TEST_F(PackageManager, AnOlderVersionOverANewerOneIsRefusedWith1638AndTheSameVersionIsARepair)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    // As a newer version would have left it.
    WriteMarkerVersion(folder, "99.0.1");
    // Taken after the marker is rewritten, so 99.0.1 is part of the state, and a refused run that
    // put its own version back would show as a difference.
    const InstallationState newer = CaptureState(folder);

    // 1638 is the Windows Installer code ERROR_PRODUCT_VERSION, which tools can tell apart from a
    // general failure. It must stay the same with --passive and in another language, as the next
    // run checks.
    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder)), 1638u);
    EXPECT_EQ(ErrorLogMessage(), "A newer version of Vidlark (99.0.1) is already installed, and this setup program "
                                 "installs " VIDLARK_VERSION_TEXT ". To install the older version, uninstall the "
                                 "newer one first.");
    EXPECT_EQ(Differences(newer, CaptureState(folder)), std::vector<std::string>{});
    EXPECT_EQ(RunSetup(L"--passive --language ru " + DirArgument(folder)), 1638u);
    EXPECT_EQ(ErrorLogMessage(), Utf8(L"Уже установлена более новая версия Vidlark (99.0.1), а эта программа "
                                      L"установки ставит " VIDLARK_VERSION_TEXT L". Чтобы установить более старую "
                                      L"версию, сначала удалите новую."));
    EXPECT_EQ(Differences(newer, CaptureState(folder)), std::vector<std::string>{});

    // An install elsewhere would move the newer installation away.
    const std::wstring other = temp / L"Other";
    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(other)), 1638u);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(Differences(newer, CaptureState(folder)), std::vector<std::string>{});

    // The same version again, and an older one, are a repair and an upgrade.
    for (const std::string& version : {std::string(VIDLARK_VERSION_TEXT), std::string("1.0")}) {
        SCOPED_TRACE(version);
        // Needed in each pass, because the install before it leaves the current version in the
        // marker: without this line the 1.0 pass would be a second repair and no upgrade.
        WriteMarkerVersion(folder, version);
        ASSERT_TRUE(Install(folder));
        EXPECT_EQ(ReadFileBytes(folder + L"\\.vidlark-install.json"),
                  "{\n  \"product\": \"Vidlark\",\n  \"version\": \"" VIDLARK_VERSION_TEXT "\"\n}");
    }
}

TEST_F(PackageManager, AVolumeWithTooLittleSpaceIsRefusedBeforeAnythingIsWritten)
{
    // The test build reports 64 KB free on every volume.
    const std::wstring fresh = temp / L"Fresh";
    // The message is split around the space needed, which depends on the size of the payload,
    // while the 64 KB free is fixed by the test build and stays in the literal text. The decimal
    // mark and units follow the language: 64.0 KB in English, 64,0 КБ in Russian.
    const struct {
        std::wstring language;
        std::wstring before;  // the figure needed comes between these
        std::wregex needed;
        std::wstring after;
    } rows[] = {
        {L"en", L"There is not enough free space on the drive of " + fresh + L": Vidlark needs ",
         std::wregex(L"[0-9]+\\.[0-9]+ MB"), L", and 64.0 KB is free. Free up space or choose another folder."},
        {L"ru", L"На диске папки " + fresh + L" недостаточно места: Vidlark нужно ", std::wregex(L"[0-9]+,[0-9]+ МБ"),
         L", а свободно 64,0 КБ. Освободите место или выберите другую папку."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.language));
        EXPECT_EQ(RunSetup(L"--silent --language " + row.language + L" " + DirArgument(fresh),
                           VIDLARK_TEST_FULL_VOLUME_SETUP_EXE),
                  1u);
        const std::wstring message = Utf8ToWide(ErrorLogMessage());
        // The size check stands before the subtraction: were the two fixed parts to overlap in a
        // short message, the unsigned length between them would wrap around to a huge number. What
        // is left must match as a whole, as 12.3 MB does in the English row.
        EXPECT_TRUE(message.starts_with(row.before) && message.ends_with(row.after) &&
                    message.size() > row.before.size() + row.after.size() &&
                    std::regex_match(message.substr(row.before.size(),
                                                    message.size() - row.before.size() - row.after.size()),
                                     row.needed))
            << ErrorLogMessage();
        EXPECT_FALSE(std::filesystem::exists(fresh));
        EXPECT_TRUE(RegistryValues(EntryKey).empty());
    }

    // Over an installation of the same files, what each file replaces is
    // given back: the repair needs little more than its manifests, and fits.
    const std::wstring installed = temp / L"Installed";
    // This install has to come from the ordinary setup program, since the one that reports a full
    // volume refuses a fresh folder, as the rows above show.
    ASSERT_TRUE(Install(installed));
    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(installed), VIDLARK_TEST_FULL_VOLUME_SETUP_EXE), 0u)
        << ErrorLogMessage();
}

}  // namespace
}  // namespace vidlark::test

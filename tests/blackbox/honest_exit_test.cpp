#include "installation_fixture.h"

#include "base/quote_argument.h"

#include <algorithm>

namespace vidlark::test {
namespace {

using HonestExit = InstallationTest;

constexpr DWORD RunTimeoutMs = 120000;

TEST_F(HonestExit, TheQuietUninstallExitsOnlyOnceTheUninstallIsDone)
{
    // A user name with a space puts one in every temporary path.
    const std::wstring folder = temp / L"Vid lark";
    const std::wstring userTemp = temp / L"Local Temp";
    std::filesystem::create_directories(userTemp);
    ASSERT_TRUE(Install(folder));
    const std::wstring command = RegistryValues(EntryKey)[L"QuietUninstallString"];

    ChildProcess first;
    {
        TemporaryFolderOverride override(userTemp);
        first = StartCommandLine(command);
    }
    ASSERT_TRUE(first.process) << Utf8(command);
    EXPECT_EQ(WaitForExit(first, RunTimeoutMs), 0u)
        << ReadFileBytes(userTemp + L"\\Vidlark-bootstrapper-error.log").size() << " bytes of error log";
    // Everything is gone by the time the caller hears "done", the program
    // that was running and both manifests included.
    EXPECT_TRUE(RegistryValues(EntryKey).empty());
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
    EXPECT_FALSE(std::filesystem::exists(DesktopLink(L"Vidlark.lnk")));

    ChildProcess copy = FindUninstallerCopy(first.id);
    if (copy.process) {
        EXPECT_EQ(WaitForExit(copy, RunTimeoutMs), 0u);
    }
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
    EXPECT_TRUE(std::filesystem::exists(userTemp + L"\\VidlarkSetup-" + std::to_wstring(first.id) +
                                        L"\\VidlarkSetup-uninstall.exe"));
}

// A virus scanner or an open repair wizard holds the installed setup
// program, which the uninstall's own first process runs from: the exit code
// is the whole uninstall's, and what the entry's command needs stays, so
// that it can run again once the file is free.
TEST_F(HonestExit, AHeldSetupProgramFailsTheQuietUninstallAndKeepsItsEntry)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const std::wstring command = RegistryValues(EntryKey)[L"QuietUninstallString"];
    const std::wstring setupProgram = folder + L"\\VidlarkSetup.exe";
    {
        UniqueFileHandle holder(CreateFileW(setupProgram.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        ChildProcess first = StartCommandLine(command);
        ASSERT_TRUE(first.process) << Utf8(command);
        EXPECT_EQ(WaitForExit(first, RunTimeoutMs), 1u);
        EXPECT_NE(ErrorLogMessage().find("VidlarkSetup.exe"), std::string::npos) << ErrorLogMessage();
        EXPECT_EQ(RegistryValues(EntryKey)[L"QuietUninstallString"], command);
        for (const wchar_t* name : {L"VidlarkSetup.exe", L".vidlark-install.json", L".vidlark-files.json"}) {
            EXPECT_TRUE(std::filesystem::exists(folder + L"\\" + name)) << Utf8(name);
        }
        ChildProcess copy = FindUninstallerCopy(first.id);
        if (copy.process) {
            EXPECT_EQ(WaitForExit(copy, RunTimeoutMs), 1u);
        }
        std::error_code ignored;
        std::filesystem::remove_all(JobFolder(first.id), ignored);
    }

    ChildProcess again = StartCommandLine(command);
    ASSERT_TRUE(again.process);
    EXPECT_EQ(WaitForExit(again, RunTimeoutMs), 0u) << ErrorLogMessage();
    EXPECT_TRUE(RegistryValues(EntryKey).empty());
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
    ChildProcess copy = FindUninstallerCopy(again.id);
    if (copy.process) {
        EXPECT_EQ(WaitForExit(copy, RunTimeoutMs), 0u);
    }
    std::error_code ignored;
    std::filesystem::remove_all(JobFolder(again.id), ignored);
}

TEST_F(HonestExit, AFailedSilentUninstallExitsWithTheFailure)
{
    const std::wstring nowhere = temp / L"nowhere";
    ChildProcess first = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --uninstall " + DirArgument(nowhere));
    ASSERT_TRUE(first.process);
    EXPECT_EQ(WaitForExit(first, RunTimeoutMs), 1u);
    EXPECT_EQ(ErrorLogMessage(), "Vidlark installation marker not found.");
    ChildProcess copy = FindUninstallerCopy(first.id);
    if (copy.process) {
        EXPECT_EQ(WaitForExit(copy, RunTimeoutMs), 1u);
    }
    std::error_code ignored;
    std::filesystem::remove_all(JobFolder(first.id), ignored);
}

TEST_F(HonestExit, ASetupProgramNamedLikeTheApplicationNeverEndsItself)
{
    // Saved over the installed application and run from there: the folder's
    // installation owns every file, so the run gets as far as stopping the
    // running copies of the application, its own name among them.
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    std::filesystem::copy_file(VIDLARK_TEST_SETUP_EXE, folder + L"\\Vidlark.exe",
                               std::filesystem::copy_options::overwrite_existing);

    ChildProcess setup = StartProgram(folder + L"\\Vidlark.exe", L"--silent " + DirArgument(folder));
    ASSERT_TRUE(setup.process);
    EXPECT_EQ(WaitForExit(setup, RunTimeoutMs), 1u)
        << "the running program cannot be replaced, so only a failure is honest";
    EXPECT_NE(ErrorLogMessage().find("Vidlark.exe"), std::string::npos) << ErrorLogMessage();
    const std::vector<std::string> lines = SetupLogLines(setup.id);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Stopping running copies of the application: done");
    })) << "the run never reached the stop of running copies";
}

TEST_F(HonestExit, TheUninstallerCopyNeverEndsTheProcessThatWaitsForIt)
{
    // The first process of the uninstall is a setup program named like the
    // application, in the folder being uninstalled; the uninstall then fails
    // on another product's marker, after the running copies were stopped.
    const std::wstring folder = temp / L"Vidlark";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VIDLARK_TEST_SETUP_EXE, folder + L"\\Vidlark.exe");
    WriteFileBytes(folder + L"\\.vidlark-install.json", "{\"product\": \"Orvanta Media Downloader\"}");
    WriteFileBytes(folder + L"\\.vidlark-files.json", "[\"Vidlark.exe\"]");

    ChildProcess first = StartProgram(folder + L"\\Vidlark.exe", L"--silent --uninstall " + DirArgument(folder));
    ASSERT_TRUE(first.process);
    EXPECT_EQ(WaitForExit(first, RunTimeoutMs), 1u);
    EXPECT_EQ(ErrorLogMessage(), "Installation identity does not match.");
    ChildProcess copy = FindUninstallerCopy(first.id);
    if (copy.process) {
        WaitForExit(copy, RunTimeoutMs);
    }
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    std::error_code ignored;
    std::filesystem::remove_all(JobFolder(first.id), ignored);
}

TEST_F(HonestExit, WhatIsNamedLikeTheJobFolderIsNeitherUsedNorDeleted)
{
    // A file, and a folder of a user's (or one planted: process ids are easy
    // to guess) with a file in it. The run makes a folder of its own.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        // Started suspended, so that the name is taken before the program
        // looks for its folder.
        const std::wstring nowhere = temp / L"nowhere";
        std::wstring commandLine = QuoteArgument(VIDLARK_TEST_SETUP_EXE) + L" --silent --uninstall --from-temp " +
                                   DirArgument(nowhere);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(VIDLARK_TEST_SETUP_EXE, commandLine.data(), nullptr, nullptr, FALSE,
                                   CREATE_SUSPENDED, nullptr, nullptr, &startup, &started));
        UniqueKernelHandle thread(started.hThread);
        ChildProcess setup;
        setup.process.Reset(started.hProcess);
        setup.id = started.dwProcessId;
        const std::filesystem::path taken = JobFolder(setup.id);
        const std::filesystem::path file = folder ? taken / L"notes.txt" : taken;
        WriteFileBytes(file, "not the job's");
        ResumeThread(thread.Get());

        // It gets as far as the folder it was given.
        EXPECT_EQ(WaitForExit(setup, RunTimeoutMs), 1u);
        EXPECT_EQ(ErrorLogMessage(), "Vidlark installation marker not found.");
        EXPECT_EQ(ReadFileBytes(file), "not the job's");
        if (folder) {
            EXPECT_EQ(FilesBelow(taken), std::vector<std::wstring>{L"notes.txt"});
        }
        std::error_code ignored;
        std::filesystem::remove_all(taken, ignored);
    }
}

}  // namespace
}  // namespace vidlark::test

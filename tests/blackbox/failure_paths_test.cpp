#include "installation_fixture.h"

#include "base/folder_removal.h"
#include "base/text_conversion.h"

#include <algorithm>

namespace vidlark::test {
namespace {

using FailurePath = InstallationTest;

// A payload that is not the product and a run whose token's user is the
// system account: each refused before anything outside the temporary folder
// changes.
TEST_F(FailurePath, RefusedPayloadsChangeNothingOutsideTheTemporaryFolder)
{
    const struct {
        const wchar_t* setup;
        const char* message;
    } refused[] = {
        {VIDLARK_TEST_FOREIGN_SETUP_EXE, "Payload product mismatch."},
        {VIDLARK_TEST_SYSTEM_ACCOUNT_SETUP_EXE,
         "Vidlark installs for one user. Run this setup as that user, not as the system account."},
    };
    for (const auto& item : refused) {
        SCOPED_TRACE(item.message);
        const std::wstring folder = temp / L"Vidlark";
        EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder), item.setup), 1u);
        EXPECT_EQ(ErrorLogMessage(), item.message);
        EXPECT_FALSE(std::filesystem::exists(folder));
        for (const std::string& difference : Differences(InstallationState{}, CaptureState(folder))) {
            ADD_FAILURE() << difference;
        }
    }
}

// A compressed payload whose directory is right but one block's frame is
// damaged, which only decoding that block shows: the run that meets it says
// so and fails, and the next run of a sound setup program completes the
// installation, every file byte for byte.
TEST_F(FailurePath, ADamagedBlockFailsTheRunAndTheNextRunCompletesTheInstallation)
{
    const std::wstring folder = temp / L"Vidlark";
    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder), VIDLARK_TEST_DAMAGED_SETUP_EXE), 1u);
    EXPECT_EQ(ErrorLogMessage(), "Invalid application payload.");

    ASSERT_EQ(RunSetup(L"--silent " + DirArgument(folder)), 0u);
    for (const std::string& entry : PayloadEntries()) {
        const std::filesystem::path relative(Utf8ToWide(entry));
        EXPECT_EQ(ReadFileBytes(std::filesystem::path(folder) / relative), ReadFileBytes(PublishFolder() / relative))
            << entry;
    }
}

// A silent run checks its folder as the options page does and says what the
// page says, in the run's language; what was found goes to the setup log,
// and nothing is made anywhere.
TEST_F(FailurePath, ASilentRunRefusesTheFoldersTheOptionsPageRefusesWithItsSentence)
{
    wchar_t missingDrive = 0;
    for (wchar_t letter = L'Q'; letter <= L'Y' && missingDrive == 0; ++letter) {
        if ((GetLogicalDrives() & (1u << (letter - L'A'))) == 0) {
            missingDrive = letter;
        }
    }
    ASSERT_NE(missingDrive, 0) << "every drive letter is taken";
    const std::wstring drive = std::wstring(1, missingDrive) + L":";
    const std::wstring base = temp.Path().wstring() + L"\\";
    const std::wstring tooLong = base + std::wstring(274 - base.size(), L'v');
    const std::string tooLongEnglish = "The folder path is too long: use at most ";
    const std::string tooLongRussian = "Путь к папке слишком длинный: допустимо не более ";
    const struct {
        std::wstring typed;
        std::string english;
        std::string russian;  // empty: the row runs in English only
        bool startsWith = false;
    } rows[] = {
        {L"relative\\dir",
         "\"relative\\dir\" is not a full path. Type one that starts with a drive, such as C:\\Apps\\Vidlark.",
         "«relative\\dir» — не полный путь. Укажите путь, который начинается с буквы диска, например "
         "C:\\Apps\\Vidlark."},
        {L"\\rooted", "\"\\rooted\" is not a full path. Type one that starts with a drive, such as C:\\Apps\\Vidlark.",
         ""},
        {L"C:\\Apps\\con", "\"con\" is a name that Windows reserves for a device. Choose another name for the folder.",
         "Имя «con» Windows резервирует для устройства. Выберите для папки другое имя."},
        {L"\\\\nosuch\\share\\V", "The network share \\\\nosuch\\share cannot be reached.",
         "Сетевая папка \\\\nosuch\\share недоступна."},
        {drive + L"\\Vidlark", "There is no drive " + Utf8(drive) + " on this computer.",
         "Диска " + Utf8(drive) + " на этом компьютере нет."},
        {tooLong, tooLongEnglish, tooLongRussian, true},
        {L"C:\\Apps\\x:y",
         "The name \"x:y\" holds characters that Windows does not allow in names: < > : \" | ? *", ""},
        {L"C:\\", "Vidlark cannot be installed into the root of a drive (C:\\). Choose a folder on it, such as "
                  "C:\\Vidlark.", ""},
    };
    for (const auto& row : rows) {
        for (const bool russian : {false, true}) {
            if (russian && row.russian.empty()) {
                continue;
            }
            SCOPED_TRACE(Utf8(row.typed) + (russian ? " in Russian" : ""));
            std::filesystem::remove(ErrorLog());
            ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, std::wstring(L"--silent ") +
                                                                          (russian ? L"--language ru " : L"") +
                                                                          DirArgument(row.typed));
            EXPECT_EQ(WaitForExit(setup, 120000), std::optional<DWORD>(1u));
            const std::string& sentence = russian ? row.russian : row.english;
            const std::string message = ErrorLogMessage();
            if (row.startsWith) {
                EXPECT_EQ(message.rfind(sentence, 0), 0u) << message;
            } else {
                EXPECT_EQ(message, sentence);
            }
            const std::vector<std::string> lines = SetupLogLines(setup.id);
            const std::string refused = "The folder \"" + Utf8(row.typed) + "\" was refused: ";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.starts_with(refused); }))
                << "no detail in the setup log";
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed: " + message), lines.end());
        }
    }
    EXPECT_FALSE(std::filesystem::exists(tooLong));
    for (const std::string& difference : Differences(InstallationState{}, CaptureState(tooLong))) {
        ADD_FAILURE() << difference;
    }
}

// A deployment tool waits for a silent run to end: whatever the run meets, it
// ends in the error log and exit code 1, never in a box nobody answers.
TEST_F(FailurePath, ASilentRunThatMeetsUnreadableBytesNeverWaitsForAPerson)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    // The parser's message quotes the raw byte, which is not UTF-8.
    WriteFileBytes(folder + L"\\.vidlark-files.json", "[\"Vidlark.exe\", \"caf\xE9.txt\"]");

    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent --uninstall --from-temp " + DirArgument(folder));
    const std::optional<DWORD> code = WaitForExit(setup, 60000);
    if (!code) {
        const HWND box = WaitForMessageBox(setup.id, L"Vidlark Setup", 1000);
        FAIL() << "still running after a minute"
               << (box ? ", showing the box \"" + Utf8(MessageBoxText(box)) + "\"" : std::string());
    }
    EXPECT_EQ(*code, 1u);
    const std::string message = ErrorLogMessage();
    EXPECT_EQ(message.rfind("[json.exception.parse_error.101]", 0), 0u) << message;
    EXPECT_NE(message.find("caf\xEF\xBF\xBD"), std::string::npos) << message;
    const std::vector<std::string> lines = SetupLogLines(setup.id);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Failed: " + message);
    EXPECT_EQ(lines.back(), "Exit code 1");
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe")) << "removed files on a damaged list";
}

TEST_F(FailurePath, AFolderWithoutTheMarkerIsRefusedAndKeepsEverything)
{
    // Files that look like an installation, and registrations that point at
    // them, but no installation marker.
    const std::wstring folder = temp / L"Vidlark";
    WriteFileBytes(folder + L"\\Vidlark.exe", "app");
    WriteFileBytes(folder + L"\\.vidlark-files.json", "[\n  \"Vidlark.exe\"\n]");
    SetDefaultValue(HostKeys[0], folder + L"\\com.orvanta.vidlark.json");
    WriteFileBytes(DesktopLink(L"Vidlark.lnk"), "link");
    const InstallationState before = CaptureState(folder);

    EXPECT_EQ(RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder)), 1u);
    EXPECT_EQ(ErrorLogMessage(), "Vidlark installation marker not found.");
    EXPECT_EQ(Differences(before, CaptureState(folder)), std::vector<std::string>{});
}

TEST_F(FailurePath, AnotherProductsMarkerRemovesNothing)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    WriteFileBytes(folder + L"\\.vidlark-install.json", "{\"product\": \"Orvanta Media Downloader\"}");
    const InstallationState before = CaptureState(folder);

    EXPECT_EQ(RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder)), 1u);
    EXPECT_EQ(ErrorLogMessage(), "Installation identity does not match.");
    EXPECT_EQ(Differences(before, CaptureState(folder)), std::vector<std::string>{});
}

// Without a files manifest the uninstall would only remove a marker left by
// an interrupted run of its own; another product's marker is not that.
TEST_F(FailurePath, AnotherProductsMarkerWithoutAFilesManifestStays)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const std::string foreign = "{\"product\": \"Orvanta Media Downloader\"}";
    WriteFileBytes(folder + L"\\.vidlark-install.json", foreign);
    std::filesystem::remove(folder + L"\\.vidlark-files.json");

    RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder));
    EXPECT_EQ(ReadFileBytes(folder + L"\\.vidlark-install.json"), foreign) << ErrorLogMessage();
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
}

TEST_F(FailurePath, ALockedFileStopsTheUninstallAndASecondRunCompletesIt)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    const std::wstring locked = folder + L"\\extension\\content.js";
    {
        // Open without delete sharing, as a program that reads the file would.
        UniqueFileHandle holder(CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        const InstallationState installed = CaptureState(folder);

        EXPECT_EQ(RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder)), 1u);
        // The path as Windows writes it, whatever separator the payload used.
        EXPECT_NE(ErrorLogMessage().find(Utf8(locked)), std::string::npos) << ErrorLogMessage();
        const InstallationState stopped = CaptureState(folder);
        EXPECT_TRUE(stopped.files.contains(L".vidlark-install.json"));
        EXPECT_TRUE(stopped.files.contains(L".vidlark-files.json"));
        EXPECT_TRUE(stopped.files.contains(L"extension/content.js"));
        EXPECT_EQ(stopped.hostKeys, installed.hostKeys);
        EXPECT_EQ(stopped.entryValues, installed.entryValues);
        EXPECT_EQ(stopped.shortcuts, installed.shortcuts);
    }
    ASSERT_TRUE(Uninstall(folder));
    EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
}

TEST_F(FailurePath, AnUninstallStoppedBetweenItsStepsIsFinishedByTheNextRun)
{
    // Where an uninstall can stop after the files: between the deletions of
    // the two manifests, and after both, before the registrations went.
    const std::wstring folder = temp / L"Vidlark";
    for (const std::vector<const wchar_t*>& gone :
         {std::vector<const wchar_t*>{L".vidlark-files.json"},
          std::vector<const wchar_t*>{L".vidlark-files.json", L".vidlark-install.json"}}) {
        SCOPED_TRACE(gone.size());
        ForgetInstallations();
        ASSERT_TRUE(Install(folder));
        for (const wchar_t* file : gone) {
            std::filesystem::remove(folder + L"\\" + file);
        }
        std::vector<std::wstring> files = FilesBelow(folder);
        std::erase(files, L".vidlark-install.json");

        ASSERT_TRUE(Uninstall(folder));
        // Without the list no file is known to be owned: they all stay, but
        // the marker, the registrations, the entry and the shortcuts go.
        InstallationState expected;
        for (const std::wstring& file : files) {
            expected.files[file] = ReadFileBytes(folder + L"\\" + file);
        }
        EXPECT_EQ(Differences(expected, CaptureState(folder)), std::vector<std::string>{});
        RemoveFolderTree(folder);
    }
}

TEST_F(FailurePath, AShortcutThatCannotBeRemovedKeepsTheEntryForASecondRun)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    // The installation's own desktop link, held open without delete sharing
    // as a program reading it would.
    const std::wstring link = DesktopLink(L"Vidlark.lnk");
    {
        UniqueFileHandle holder(
            CreateFileW(link.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_EQ(RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder)), 1u);
        EXPECT_NE(ErrorLogMessage().find("Vidlark.lnk"), std::string::npos) << ErrorLogMessage();
        EXPECT_EQ(RegistryValues(EntryKey).size(), 10u);
    }

    ASSERT_TRUE(Uninstall(folder));
    EXPECT_EQ(Differences(InstallationState{}, CaptureState(folder)), std::vector<std::string>{});
}

TEST_F(FailurePath, AFolderLinkInTheInstallationFolderIsNeverWrittenThrough)
{
    // Made on the host (install_link_fixture.cmake): install\extension is
    // a link to ..\elsewhere.
    const std::wstring fixture = L"C:\\vidlark-install-links";
    const DWORD attributes = GetFileAttributesW((fixture + L"\\install\\extension").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "run through ctest, which makes the link fixture";
    ASSERT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    // A link inside the folder, the folder itself, and a folder still to be
    // made below the link: each refused before the marker is written.
    for (const wchar_t* folder : {L"\\install", L"\\install\\extension", L"\\install\\extension\\Vidlark"}) {
        SCOPED_TRACE(Utf8(folder));
        EXPECT_EQ(RunSetup(L"--silent " + DirArgument(fixture + folder)), 1u);
        EXPECT_EQ(ErrorLogMessage(), "Installation paths cannot contain links or junctions.");
        EXPECT_EQ(FilesBelow(fixture + L"\\elsewhere"), std::vector<std::wstring>{L"keep.txt"});
    }
}

}  // namespace
}  // namespace vidlark::test

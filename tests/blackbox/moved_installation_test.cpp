#include "installation_fixture.h"

#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include <algorithm>
#include <functional>

namespace vidlark::test {
namespace {

using InstallElsewhere = InstallationTest;

constexpr DWORD RunTimeoutMs = 120000;

std::vector<std::wstring> SortedFilesBelow(const std::filesystem::path& folder)
{
    std::vector<std::wstring> files = FilesBelow(folder);
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(InstallElsewhere, RemovesWhatTheEarlierInstallationOwnedAndKeepsTheRest)
{
    const std::wstring earlier = temp / L"Earlier";
    const std::wstring later = temp / L"Later";
    ASSERT_TRUE(Install(earlier));
    WriteFileBytes(earlier + L"\\notes.txt", "the user's");
    WriteFileBytes(earlier + L"\\extension\\mine.js", "the user's too");

    ASSERT_TRUE(Install(later));
    EXPECT_EQ(SortedFilesBelow(earlier), (std::vector<std::wstring>{L"extension/mine.js", L"notes.txt"}));
    EXPECT_TRUE(std::filesystem::exists(later + L"\\Vidlark.exe"));
    EXPECT_EQ(RegistryValues(EntryKey)[L"InstallLocation"], later);
    EXPECT_EQ(DefaultValue(HostKeys[0]), later + L"\\com.orvanta.vidlark.json");
    EXPECT_EQ(ReadShortcut(DesktopLink(L"Vidlark.lnk")).value_or(ShortcutFields{}).target, later + L"\\Vidlark.exe");

    ASSERT_TRUE(Uninstall(later));
    EXPECT_EQ(FilesBelow(later), std::vector<std::wstring>{});
}

TEST_F(InstallElsewhere, AnEarlierFileThatCannotGoIsAWarningAndTheInstallSucceeds)
{
    const std::wstring earlier = temp / L"Earlier";
    const std::wstring later = temp / L"Later";
    ASSERT_TRUE(Install(earlier));
    // Open without shared deletion, as a scanner may hold a file.
    const UniqueFileHandle held(CreateFileW((earlier + L"\\Vidlark.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);

    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(later));
    ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 0u) << ErrorLogMessage();
    EXPECT_TRUE(std::filesystem::exists(later + L"\\Vidlark.exe"));
    EXPECT_EQ(RegistryValues(EntryKey)[L"InstallLocation"], later);
    const std::vector<std::string> lines = SetupLogLines(setup.id);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("WARNING: The earlier installation in " + Utf8(earlier), 0) == 0;
    })) << "no warning in " << SetupLog();
    // Its record stays, for an uninstall of that folder to finish.
    EXPECT_TRUE(std::filesystem::exists(earlier + L"\\.vidlark-install.json"));
}

// The Add/Remove Programs entry records the folder as the first install
// typed it. Typed another way the next time, it is still the folder the
// installation is in: taken for a move, the earlier installation's removal
// would empty the one just repaired.
TEST_F(InstallElsewhere, TheSameFolderSpelledAnotherWayKeepsEveryFile)
{
    const std::wstring folder = temp / L"Vidlark Installation";
    const auto shortName = [&] {
        std::wstring buffer(32768, L'\0');
        buffer.resize(GetShortPathNameW(folder.c_str(), buffer.data(), 32768));
        return buffer;
    };
    std::wstring upperCase = folder;
    CharUpperBuffW(upperCase.data(), static_cast<DWORD>(upperCase.size()));
    const struct {
        const char* name;
        std::function<std::wstring()> spelling;
    } cases[] = {
        {"as typed the first time", [&] { return folder; }},
        {"its short name", shortName},
        {"in other letter case", [&] { return upperCase; }},
        {"with a trailing dot", [&] { return folder + L"."; }},
        {"with a trailing separator", [&] { return folder + L"\\"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetInstallations();
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(Install(folder));
        const std::vector<std::wstring> installed = SortedFilesBelow(folder);
        const std::wstring spelling = c.spelling();
        ASSERT_FALSE(spelling.empty());

        // The host manifests name the folder as this run was given it.
        ASSERT_TRUE(Install(spelling)) << Utf8(spelling);
        EXPECT_EQ(SortedFilesBelow(folder), installed) << Utf8(spelling);
    }
    // Spelled otherwise than the shell would, the folder is still one.
    EXPECT_NE(shortName(), folder);
}

// A folder link to the installation folder (a junction on Windows; under
// Wine a Unix symbolic link, which reads as a reparse point) is refused by
// the link rules before anything changes, so the installation behind it
// keeps every file and every registration.
TEST_F(InstallElsewhere, TheSameFolderThroughAFolderLinkIsRefusedAndKeepsEveryFile)
{
    const std::wstring folder = L"C:\\vidlark-install-links\\same-folder";
    const std::wstring link = L"C:\\vidlark-install-links\\same-folder-link";
    ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "no link fixture at " << Utf8(link);
    ASSERT_TRUE(Install(folder));
    const InstallationState installed = CaptureState(folder);
    ASSERT_FALSE(installed.files.empty());

    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(link)), 1u);
    EXPECT_EQ(ErrorLogMessage(), "Installation paths cannot contain links or junctions.");
    EXPECT_EQ(Differences(installed, CaptureState(folder)), std::vector<std::string>{});

    ASSERT_TRUE(Uninstall(folder));
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{});
}

// An installation whose folder is longer than MAX_PATH characters (made
// before the folder check refused such a folder, or moved there by hand) is
// told apart from the new folder as any other is, and removed.
TEST_F(InstallElsewhere, AnEarlierFolderPastMaxPathIsToldApartAndRemoved)
{
    const std::wstring made = temp / L"Earlier";
    const std::wstring base = temp.Path().wstring() + L"\\";
    const std::wstring earlier = base + std::wstring(274 - base.size(), L'e');
    const std::wstring later = temp / L"Later";
    ASSERT_TRUE(Install(made));
    ASSERT_TRUE(MoveFileW(made.c_str(), earlier.c_str())) << GetLastError();
    SetValue(EntryKey, L"InstallLocation", earlier);
    WriteFileBytes(earlier + L"\\notes.txt", "the user's");

    ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(later));
    ASSERT_EQ(WaitForExit(setup, RunTimeoutMs), 0u) << ErrorLogMessage();
    const std::vector<std::string> lines = SetupLogLines(setup.id);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("WARNING: The earlier installation in "), std::string::npos) << line;
    }
    // The standard library's listing stops at MAX_PATH here: ask the system.
    for (const std::string& file : PayloadEntries()) {
        const std::wstring path = earlier + L"\\" + Utf8ToWide(file);
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << file << " stayed";
    }
    EXPECT_EQ(ReadFileBytes(earlier + L"\\notes.txt"), "the user's");
    EXPECT_TRUE(std::filesystem::exists(later + L"\\Vidlark.exe"));
    EXPECT_EQ(RegistryValues(EntryKey)[L"InstallLocation"], later);
}

}  // namespace
}  // namespace vidlark::test

/*
 * Plants a stand-alone legacy installation in the user's real profile and registry, runs the setup
 * program beside it and checks what is left. The first test breaks one cleanup condition per row
 * and expects the owned files to go only when none is broken, while the key and shortcuts go
 * regardless. The second damages a manifest and expects the legacy product to stay untouched, with
 * one warning in the setup log of an otherwise successful run. The last expects an uninstall to
 * leave it alone. Rows of a table share folders and registry keys, so a round clears them before
 * planting again.
 */
#include "installation_fixture.h"

#include "base/folder_removal.h"

#include <algorithm>
#include <cwctype>
#include <functional>

namespace vidlark::test {
namespace {

using LegacyCleanup = InstallationTest;

const std::wstring LegacyLink = L"Orvanta Media Downloader.lnk";
const std::wstring LegacyMenuFolder = L"Orvanta Media Downloader";

// What the legacy product leaves: its files (two owned, one the user's), its
// two manifests, its Add/Remove Programs key and its two shortcuts.
void MakeLegacyInstallation(const std::wstring& folder)
{
    WriteFileBytes(folder + L"\\OrvantaVurovUdizezariv.exe", "legacy app");
    WriteFileBytes(folder + L"\\data\\cache.bin", "legacy data");
    // Named in neither manifest, which is how the tests tell a file of the user's from an owned
    // one.
    WriteFileBytes(folder + L"\\user.txt", "user");
    WriteFileBytes(folder + L"\\.orvanta-media-downloader-install.json", "{\"product\": \"Orvanta Media Downloader\"}");
    // The list uses forward slashes, so the setup must match "data/cache.bin" to the file written
    // above as data\cache.bin.
    WriteFileBytes(folder + L"\\.orvanta-media-downloader-files.json",
                   "[\"OrvantaVurovUdizezariv.exe\", \"data/cache.bin\"]");
    WriteFileBytes(DesktopLink(LegacyLink), "link");
    WriteFileBytes(StartMenuLink(LegacyMenuFolder, LegacyLink), "link");
    // InstallLocation is deliberately not written here: a caller adds it when its scenario has a
    // recorded location.
    SetValue(LegacyEntryKey, L"DisplayName", L"Orvanta Media Downloader");
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& character : text) {
        character = static_cast<wchar_t>(std::towupper(character));
    }
    return text;
}

TEST_F(LegacyCleanup, OnlyWhenAllFourConditionsHoldButItsKeyAndShortcutsGoEitherWay)
{
    const std::wstring install = temp / L"Vidlark";
    const std::wstring elsewhere = temp / L"Orvanta";
    // Lies outside the test's temporary folder, so it needs its own removal at the end of the
    // test; user.txt would otherwise remain there.
    const std::wstring byDefault = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\OrvantaVurovUdizezariv";
    struct Case {
        const char* name;
        std::wstring folder;         // where the legacy product lies
        std::wstring recorded;       // its recorded InstallLocation; empty: none
        // Runs after the legacy files are planted and before the setup starts, to break one
        // condition.
        std::function<void()> alter;
        // Covers the owned files and the manifests; the key and the shortcuts are expected to go
        // whatever this says.
        bool cleaned;
    };
    // The third row records the installation folder in capitals with a trailing backslash. A plain
    // string comparison would take it for a different folder, and the cleanup would then work
    // inside the new installation.
    const std::vector<Case> cases = {
        {"all four hold", elsewhere, elsewhere, [] {}, true},
        {"no recorded location: the default folder", byDefault, L"", [] {}, true},
        {"recorded as the installation folder, other case, trailing separator", install, Upper(install) + L"\\",
         [] {}, false},
        {"holds a current installation", elsewhere, elsewhere,
         [&] { WriteFileBytes(elsewhere + L"\\.vidlark-install.json", "{\"product\": \"Vidlark\"}"); }, false},
        {"no legacy install manifest", elsewhere, elsewhere,
         [&] { std::filesystem::remove(elsewhere + L"\\.orvanta-media-downloader-install.json"); }, false},
        {"no legacy files manifest", elsewhere, elsewhere,
         [&] { std::filesystem::remove(elsewhere + L"\\.orvanta-media-downloader-files.json"); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ForgetInstallations();
        RemoveFolderTree(install);
        // Without this a round would inherit the alterations of the one before: the
        // .vidlark-install.json planted by the fourth row would still be there in the fifth, which
        // would then break two conditions at once.
        RemoveFolderTree(elsewhere);
        MakeLegacyInstallation(test.folder);
        // With an empty location the value is left out altogether, not written as an empty string.
        if (!test.recorded.empty()) {
            SetValue(LegacyEntryKey, L"InstallLocation", test.recorded);
        }
        test.alter();

        ASSERT_TRUE(Install(install));

        EXPECT_EQ(std::filesystem::exists(test.folder + L"\\OrvantaVurovUdizezariv.exe"), !test.cleaned);
        EXPECT_EQ(std::filesystem::exists(test.folder + L"\\data\\cache.bin"), !test.cleaned);
        // This manifest can be gone for two reasons: the cleanup removed it, or the row deleted it
        // itself. For "no legacy files manifest" the expectation is therefore false although
        // cleaned is false. The std::string makes the comparison one of text, not of pointers.
        EXPECT_EQ(std::filesystem::exists(test.folder + L"\\.orvanta-media-downloader-files.json"),
                  !test.cleaned && test.name != std::string("no legacy files manifest"));
        EXPECT_EQ(ReadFileBytes(test.folder + L"\\user.txt"), "user");
        EXPECT_TRUE(RegistryValues(LegacyEntryKey).empty());
        EXPECT_FALSE(std::filesystem::exists(DesktopLink(LegacyLink)));
        EXPECT_FALSE(std::filesystem::exists(StartMenuLink(LegacyMenuFolder, LegacyLink)));
        // Just the link is removed from the Start menu; the folder that held it stays.
        EXPECT_TRUE(std::filesystem::is_directory(ShellFolder(CSIDL_PROGRAMS) + L"\\" + LegacyMenuFolder));
        // The new installation is whole in every case.
        EXPECT_TRUE(std::filesystem::exists(install + L"\\.vidlark-files.json"));
    }
    RemoveFolderTree(byDefault);
}

// By the time the legacy product is removed the new installation is complete:
// a legacy product that cannot be removed must not fail the run, and every
// retry with it.
TEST_F(LegacyCleanup, ADamagedLegacyProductIsLeftWholeAndNamedInTheSetupLog)
{
    const std::wstring install = temp / L"Vidlark";
    const std::wstring legacy = temp / L"Orvanta";
    // Puts the byte order mark FF FE before the raw memory of the text, where '{' is the two bytes
    // 7B 00. The explicit length is needed because of those zero bytes.
    const auto utf16 = [](const std::wstring& text) {
        return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    };
    // The other manifest stays valid in each row, so the damage is the one thing wrong. In
    // "caf\xE9.txt" the byte E9 announces a longer UTF-8 sequence, but a plain '.' follows.
    // "../Vidlark/Vidlark.exe" leads from the legacy folder to the program just installed, which
    // must still exist afterwards.
    const struct {
        const char* name;
        const wchar_t* manifest;  // which of its two manifests is replaced
        std::string bytes;
    } cases[] = {
        {"install manifest saved as UTF-16", L".orvanta-media-downloader-install.json",
         utf16(L"{\"product\": \"Orvanta Media Downloader\"}")},
        {"files manifest that is not UTF-8", L".orvanta-media-downloader-files.json",
         "[\"OrvantaVurovUdizezariv.exe\", \"caf\xE9.txt\"]"},
        {"files manifest naming a file outside its folder", L".orvanta-media-downloader-files.json",
         "[\"OrvantaVurovUdizezariv.exe\", \"../Vidlark/Vidlark.exe\"]"},
        {"another product's identity", L".orvanta-media-downloader-install.json", "{\"product\": \"Someone Else\"}"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ForgetInstallations();
        RemoveFolderTree(install);
        RemoveFolderTree(legacy);
        MakeLegacyInstallation(legacy);
        SetValue(LegacyEntryKey, L"InstallLocation", legacy);
        WriteFileBytes(legacy + L"\\" + test.manifest, test.bytes);
        // Taken once the damage and the recorded location are in place, so the comparison after
        // the run covers both. The list holds names without contents, hence the separate check of
        // the manifest's bytes.
        const std::vector<std::wstring> legacyFiles = FilesBelow(legacy);
        const std::map<std::wstring, std::wstring> legacyEntry = RegistryValues(LegacyEntryKey);

        // Started directly because the process id is needed below to find the log of this run.
        ChildProcess setup = StartProgram(VIDLARK_TEST_SETUP_EXE, L"--silent " + DirArgument(install));
        const std::optional<DWORD> code = WaitForExit(setup, 120000);
        ASSERT_TRUE(code.has_value()) << "still running after two minutes";
        EXPECT_EQ(*code, 0u) << ErrorLogMessage();

        EXPECT_EQ(FilesBelow(legacy), legacyFiles);
        EXPECT_EQ(ReadFileBytes(legacy + L"\\" + test.manifest), test.bytes);
        EXPECT_EQ(RegistryValues(LegacyEntryKey), legacyEntry);
        EXPECT_TRUE(std::filesystem::exists(DesktopLink(LegacyLink)));
        EXPECT_TRUE(std::filesystem::exists(StartMenuLink(LegacyMenuFolder, LegacyLink)));
        EXPECT_TRUE(std::filesystem::exists(install + L"\\Vidlark.exe"));
        EXPECT_TRUE(std::filesystem::exists(install + L"\\.vidlark-files.json"));
        EXPECT_FALSE(RegistryValues(EntryKey).empty());

        const std::vector<std::string> lines = SetupLogLines(setup.id);
        const std::string warning = "WARNING: The legacy product in " + Utf8(legacy) + " could not be removed";
        // A match at position 0 makes this a prefix test, so the reason that follows in the line
        // is left open, while a repeated warning still fails the count.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(warning, 0) == 0; }),
                  1)
            << warning;
        // Stops the test here, as back() on an empty vector is undefined.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Exit code 0");
    }
    RemoveFolderTree(legacy);
}

TEST_F(LegacyCleanup, UninstallNeverTouchesTheLegacyProduct)
{
    const std::wstring install = temp / L"Vidlark";
    ASSERT_TRUE(Install(install));
    const std::wstring legacy = temp / L"Orvanta";
    // Planted after the install, which would otherwise have removed it as the first test expects.
    MakeLegacyInstallation(legacy);
    SetValue(LegacyEntryKey, L"InstallLocation", legacy);
    const std::vector<std::wstring> legacyFiles = FilesBelow(legacy);

    ASSERT_TRUE(Uninstall(install));
    EXPECT_EQ(FilesBelow(legacy), legacyFiles);
    // A missing value reads as an empty string here and fails the comparison instead of throwing.
    EXPECT_EQ(RegistryValues(LegacyEntryKey)[L"InstallLocation"], legacy);
    EXPECT_TRUE(std::filesystem::exists(DesktopLink(LegacyLink)));
    EXPECT_TRUE(std::filesystem::exists(StartMenuLink(LegacyMenuFolder, LegacyLink)));
}

}  // namespace
}  // namespace vidlark::test

#include "installation_fixture.h"

#include "base/folder_removal.h"

namespace vidlark::test {
namespace {

using UninstallScope = InstallationTest;

TEST_F(UninstallScope, AnEarlierInstallationLeavesTheEntryAndShortcutsOfTheLaterOne)
{
    // The entry and the shortcuts have one fixed place each, so the later
    // installation has taken them over. The later install removes the earlier
    // one itself; one left behind (its removal failed, or it came back from a
    // backup) is put back here.
    const std::wstring earlier = temp / L"A";
    const std::wstring later = temp / L"B";
    const std::wstring saved = temp / L"A-saved";
    ASSERT_TRUE(Install(earlier));
    std::filesystem::copy(earlier, saved, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(Install(later));
    RemoveFolderTree(earlier);
    std::filesystem::copy(saved, earlier, std::filesystem::copy_options::recursive);
    const InstallationState laterState = CaptureState(later);
    ASSERT_EQ(laterState.entryValues.at(L"InstallLocation"), later);
    ASSERT_EQ(laterState.shortcuts.size(), 2u);

    ASSERT_TRUE(Uninstall(earlier));
    EXPECT_EQ(FilesBelow(earlier), std::vector<std::wstring>{});
    for (const std::string& difference : Differences(laterState, CaptureState(later))) {
        ADD_FAILURE() << difference;
    }
}

TEST_F(UninstallScope, ThingsAtTheShortcutPlacesThatAreNoLinksIntoTheFolderStay)
{
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    // A folder where the desktop link was, and a link into a subfolder of the
    // installation (the comparison is of the target's own folder).
    const std::wstring desktop = DesktopLink(L"Vidlark.lnk");
    const std::wstring startMenu = StartMenuLink(L"Vidlark", L"Vidlark.lnk");
    std::filesystem::remove(desktop);
    WriteFileBytes(desktop + L"\\inside.txt", "in the way");
    ScopeExit removeFolder([&] {
        std::error_code ignored;
        std::filesystem::remove_all(desktop, ignored);
    });
    std::filesystem::create_directories(folder + L"\\sub");
    std::filesystem::copy_file(folder + L"\\Vidlark.exe", folder + L"\\sub\\Vidlark.exe");
    {
        UniqueComPointer<IShellLinkW> link;
        UniqueComPointer<IPersistFile> file;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<void**>(link.Put()))));
        link.Get()->SetPath((folder + L"\\sub\\Vidlark.exe").c_str());
        ASSERT_TRUE(SUCCEEDED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))));
        ASSERT_TRUE(SUCCEEDED(file.Get()->Save(startMenu.c_str(), TRUE)));
    }

    ASSERT_TRUE(Uninstall(folder));
    EXPECT_EQ(ReadFileBytes(desktop + L"\\inside.txt"), "in the way");
    EXPECT_TRUE(std::filesystem::exists(startMenu));
    EXPECT_TRUE(RegistryValues(EntryKey).empty());
}

TEST_F(UninstallScope, AFilesManifestWithoutTheMarkerIsRefusedEvenWithTheEntry)
{
    // The entry records the folder, as after an uninstall stopped once the
    // marker went; but the files manifest is still there, so that is not
    // what happened, and going on would orphan every listed file.
    const std::wstring folder = temp / L"Vidlark";
    ASSERT_TRUE(Install(folder));
    std::filesystem::remove(folder + L"\\.vidlark-install.json");
    const InstallationState before = CaptureState(folder);
    ASSERT_EQ(before.entryValues.at(L"InstallLocation"), folder);

    EXPECT_EQ(RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder)), 1u);
    EXPECT_EQ(ErrorLogMessage(), "Vidlark installation marker not found.");
    EXPECT_EQ(Differences(before, CaptureState(folder)), std::vector<std::string>{});
}

}  // namespace
}  // namespace vidlark::test

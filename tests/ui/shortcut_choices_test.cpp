#include "ui/wizard_fixture.h"

namespace vidlark::test {
namespace {

using WizardShortcuts = WizardTest;

// With both choices cleared no shortcut of this product is made, and the
// legacy product's shortcuts still go: their removal is not part of making
// the new ones.
TEST_F(WizardShortcuts, BothChoicesClearedMakeNoShortcutAndStillRemoveTheLegacyOnes)
{
    const std::wstring legacyLink = L"Orvanta Media Downloader.lnk";
    WriteFileBytes(DesktopLink(legacyLink), "link");
    WriteFileBytes(StartMenuLink(L"Orvanta Media Downloader", legacyLink), "link");
    const std::wstring folder = InstallFolder();

    const HWND window = StartWizard(DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    for (const int id : {DesktopShortcutCheckId, StartMenuShortcutCheckId}) {
        Click(Control(window, id));
        ASSERT_FALSE(IsChecked(Control(window, id))) << "control " << id;
    }
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
        << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";

    EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    EXPECT_EQ(CaptureState(folder).shortcuts.size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(DesktopLink(L"Vidlark.lnk")));
    EXPECT_FALSE(std::filesystem::exists(StartMenuLink(L"Vidlark", L"Vidlark.lnk")));
    EXPECT_FALSE(std::filesystem::exists(DesktopLink(legacyLink)));
    EXPECT_FALSE(std::filesystem::exists(StartMenuLink(L"Orvanta Media Downloader", legacyLink)));

    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

}  // namespace
}  // namespace vidlark::test

#include "ui/wizard_fixture.h"

#include "ui/paint_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vidlark::test {
namespace {

using WizardKeyboard = WizardTest;
using WizardInput = WizardTest;

constexpr Rgb Background = RgbOf(DarkPalette().background);
constexpr Rgb Text = RgbOf(DarkPalette().text);

RECT AreaOf(HWND window, HWND control)
{
    RECT area{};
    GetClientRect(control, &area);
    MapWindowPoints(control, window, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// Light pixels in a narrow band just inside the left edge of an owner-drawn
// area, away from its corners: the focus ring passes there, the labels never.
int RingPixels(const Picture& picture, RECT area)
{
    return CountColour(picture, {area.left + 3, area.top + 10, area.left + 7, area.bottom - 10}, Text);
}

int ButtonRing(const Picture& picture, HWND window, int id)
{
    return RingPixels(picture, AreaOf(window, Control(window, id)));
}

int ListItemRing(const Picture& picture, HWND window, int index)
{
    const HWND list = Control(window, LanguageListId);
    const RECT listArea = AreaOf(window, list);
    const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    return RingPixels(picture,
                      {listArea.left, listArea.top + index * height, listArea.right, listArea.top + (index + 1) * height});
}

// The solid ring of a system control: along a check box's right edge, where
// its label never reaches, in the page's focus colour; just inside a push
// button's left edge in the button's text colour.
int SystemControlRing(const Picture& picture, HWND window, int id)
{
    const RECT area = AreaOf(window, Control(window, id));
    if (id == BrowseButtonId) {
        const COLORREF text = GetSysColor(COLOR_BTNTEXT);
        return CountColour(picture, {area.left + 3, area.top + 6, area.left + 5, area.bottom - 6}, RgbOf(text));
    }
    return CountColour(picture, {area.right - 2, area.top + 2, area.right, area.bottom - 2}, Text);
}

// The ring along the whole band, not the system's dotted rectangle.
bool HasSystemRing(HWND window, int id)
{
    const RECT area = AreaOf(window, Control(window, id));
    const int band = 2 * (area.bottom - area.top - (id == BrowseButtonId ? 12 : 4));
    return WaitUntil([&] { return SystemControlRing(CaptureClient(window), window, id) >= band; }, 3000);
}

int FocusedId(HWND window)
{
    return GetDlgCtrlID(FocusedControl(window));
}

// Waits for the focus to reach the control; its id (or 0) for the message.
::testing::AssertionResult FocusReaches(HWND window, HWND control)
{
    if (WaitUntil([&] { return FocusedControl(window) == control; }, 5000)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the focus is on control " << FocusedId(window) << " ("
                                         << Narrow(TextOf(FocusedControl(window))) << ")";
}

// The whole install with keys alone: the language by arrow, the pages by
// Tab, Space and Enter, the "Launch" box unticked by Space, and "Finish" by
// Enter. No pointer event reaches the window.
TEST_F(WizardKeyboard, AWholeInstallWithKeysAloneAndTheFocusRingOnlyOnceAKeyIsUsed)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const std::wstring folder = InstallFolder(std::wstring(L"Keys ") + texts->name);
        const HWND window = StartWizard(DirArgument(folder));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(BringToFront(window));
        ASSERT_TRUE(FocusReaches(window, Control(window, LanguageListId)));

        Picture picture = CaptureClient(window);
        EXPECT_EQ(ListItemRing(picture, window, 0), 0) << "a focus ring before any key";
        EXPECT_EQ(ButtonRing(picture, window, PrimaryButtonId), 0);

        if (texts == &Russian) {
            PressKey(VK_DOWN);
            ASSERT_TRUE(WaitUntil([&] { return TextOf(window) == texts->languageTitle; }, 5000))
                << "the arrow did not choose the language";
            picture = CaptureClient(window);
            EXPECT_GT(ListItemRing(picture, window, 1), 10) << "no ring on the focused list item";
        }
        PressKey(VK_TAB);
        ASSERT_TRUE(FocusReaches(window, Control(window, PrimaryButtonId)));
        picture = CaptureClient(window);
        EXPECT_GT(ButtonRing(picture, window, PrimaryButtonId), 10) << "no ring on the focused button";
        EXPECT_EQ(ListItemRing(picture, window, texts->listIndex), 0) << "the list kept its ring";
        PressKey(VK_SPACE);
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000)) << "no options page";
        EXPECT_EQ(TextOf(Control(window, PrimaryButtonId)), texts->install);
        EXPECT_TRUE(FocusReaches(window, Control(window, PrimaryButtonId)));

        // Reading order, round the end of the page and back.
        std::vector<int> visited;
        for (int step = 0; step < 6; ++step) {
            PressKey(VK_TAB);
            visited.push_back(FocusedId(window));
            if (visited.back() == BrowseButtonId || visited.back() == DesktopShortcutCheckId) {
                // The system's own controls show a solid ring too, and only
                // while they have the focus.
                EXPECT_TRUE(HasSystemRing(window, visited.back())) << "no ring on control " << visited.back();
            }
            if (visited.back() == DesktopShortcutCheckId) {
                EXPECT_EQ(SystemControlRing(CaptureClient(window), window, BrowseButtonId), 0)
                    << "\"Browse...\" kept its ring";
            }
        }
        EXPECT_EQ(visited, (std::vector<int>{SecondaryButtonId, FolderEditId, BrowseButtonId, DesktopShortcutCheckId,
                                             StartMenuShortcutCheckId, PrimaryButtonId}));
        // And backwards, round the start of the page: six stops, not a power
        // of two, so a wrap that only works for one would show here.
        std::vector<int> visitedBack;
        for (int step = 0; step < 6; ++step) {
            PressKey(VK_TAB, /* shift */ true);
            visitedBack.push_back(FocusedId(window));
        }
        EXPECT_EQ(visitedBack, (std::vector<int>{StartMenuShortcutCheckId, DesktopShortcutCheckId, BrowseButtonId,
                                                 FolderEditId, SecondaryButtonId, PrimaryButtonId}));
        PressKey(VK_TAB, /* shift */ true);
        EXPECT_TRUE(FocusReaches(window, Control(window, StartMenuShortcutCheckId)));

        // Enter on a check box is the page's action.
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
            << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
        const HWND finish = Control(window, SecondaryButtonId);
        ASSERT_TRUE(FocusReaches(window, finish));
        picture = CaptureClient(window);
        EXPECT_GT(ButtonRing(picture, window, SecondaryButtonId), 10) << "no ring on \"Finish\"";

        const HWND launchCheck = FindChild(window, L"Button", texts->launch);
        ASSERT_NE(launchCheck, nullptr);
        PressKey(VK_TAB, /* shift */ true);
        ASSERT_TRUE(FocusReaches(window, launchCheck));
        PressKey(VK_SPACE);
        EXPECT_TRUE(WaitUntil([&] { return !IsChecked(launchCheck); }, 5000)) << "Space did not untick the box";
        PressKey(VK_RETURN);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u) << "Enter did not finish";

        EXPECT_TRUE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
        EXPECT_TRUE(std::filesystem::exists(DesktopLink(L"Vidlark.lnk")));
        EXPECT_TRUE(std::filesystem::exists(StartMenuLink(L"Vidlark", L"Vidlark.lnk")));
        Sleep(2000);
        EXPECT_FALSE(FindApplication(folder).process) << "the unticked application was started";
        EXPECT_TRUE(Uninstall(folder));
    }
}

TEST_F(WizardKeyboard, AWholeUninstallWithKeysAlone)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const std::wstring folder = InstallFolder();
        ASSERT_TRUE(Install(folder));
        const HWND window = StartWizard(L"--uninstall --from-temp " + DirArgument(folder));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(BringToFront(window));
        ASSERT_TRUE(FocusReaches(window, Control(window, LanguageListId)));
        if (texts == &Russian) {
            PressKey(VK_DOWN);
            ASSERT_TRUE(WaitUntil([&] { return TextOf(window) == texts->languageTitle; }, 5000));
        }
        // Enter from the list is "Continue", then "Uninstall".
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(Control(window, PrimaryButtonId)) == texts->uninstall; }, 10000));
        ASSERT_TRUE(FocusReaches(window, Control(window, PrimaryButtonId)));
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitForRun(window));
        EXPECT_EQ(TextOf(Control(window, StatusLabelId)), texts->done);
        ASSERT_TRUE(FocusReaches(window, Control(window, SecondaryButtonId)));
        PressKey(VK_SPACE);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u) << "Space did not press \"Finish\"";
        EXPECT_FALSE(std::filesystem::exists(folder + L"\\.vidlark-install.json"));
        EXPECT_FALSE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
    }
}

// Enter presses the focused push button, not the page's action; and only a
// fresh press counts: a held Enter repeats, and the repeats must not walk on
// from "Continue" to "Install".
TEST_F(WizardKeyboard, EnterPressesTheFocusedButtonAndAHeldEnterChangesNoPage)
{
    const std::wstring folder = InstallFolder();
    const HWND window = StartWizard(DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(BringToFront(window));
    ASSERT_TRUE(FocusReaches(window, Control(window, LanguageListId)));

    HoldKey(VK_RETURN, 8);
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000)) << "no options page";
    Sleep(1000);
    EXPECT_TRUE(IsShown(Control(window, FolderEditId))) << "the held Enter left the options page";
    EXPECT_TRUE(IsShown(Control(window, PrimaryButtonId))) << "the held Enter started the run";
    EXPECT_FALSE(std::filesystem::exists(folder));

    const HWND browse = Control(window, BrowseButtonId);
    for (int step = 0; step < 3; ++step) {
        PressKey(VK_TAB);
    }
    ASSERT_TRUE(FocusReaches(window, browse));
    PressKey(VK_RETURN);
    const HWND dialog = WaitForDialog(setup.id, 10000);
    EXPECT_NE(dialog, nullptr) << "Enter on \"Browse...\" opened no folder dialog";
    if (dialog != nullptr) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000)) << "the dialog stayed";
    }
    EXPECT_TRUE(IsShown(Control(window, PrimaryButtonId))) << "Enter on \"Browse...\" started the run";
    ASSERT_TRUE(FocusReaches(window, browse)) << "the dialog did not give the focus back";

    PressKey(VK_TAB, /* shift */ true);
    PressKey(VK_TAB, /* shift */ true);
    ASSERT_TRUE(FocusReaches(window, Control(window, SecondaryButtonId)));
    PressKey(VK_RETURN);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u) << "Enter on \"Close\" did not close the window";
    EXPECT_FALSE(std::filesystem::exists(folder)) << "Enter on \"Close\" installed";
}

// A run that fails after some seconds: Escape is refused while it runs, the
// failure leaves the focus on "Retry" for Space, and Escape then closes.
TEST_F(WizardKeyboard, EscapeWaitsForTheRunAndSpaceRetriesAFailedOne)
{
    const std::wstring folder = InstallFolder();
    const HWND window = StartWizard(L"--force-runtime " + DirArgument(folder), RuntimeFailingProgram());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(BringToFront(window));
    ASSERT_TRUE(FocusReaches(window, Control(window, LanguageListId)));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil(
        [&] { return TextOf(Control(window, StatusLabelId)).starts_with(English.downloadingRuntime); }, 60000));

    PressKey(VK_ESCAPE);
    Sleep(500);
    EXPECT_FALSE(WaitForExit(setup, 0).has_value()) << "Escape closed a busy window";

    ASSERT_TRUE(WaitForRun(window));
    const HWND retry = Control(window, PrimaryButtonId);
    EXPECT_EQ(TextOf(retry), English.retry);
    ASSERT_TRUE(FocusReaches(window, retry));
    const Picture picture = CaptureClient(window);
    EXPECT_GT(ButtonRing(picture, window, PrimaryButtonId), 10) << "no ring on \"Retry\"";

    PressKey(VK_SPACE);
    EXPECT_TRUE(WaitUntil([&] { return !IsShown(retry); }, 10000)) << "Space did not retry";
    ASSERT_TRUE(WaitForRun(window));
    EXPECT_TRUE(FocusReaches(window, retry));

    PressKey(VK_ESCAPE);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u) << "Escape did not close";
}

// The same message numbers as the worker's, with addresses that mean nothing
// in the setup program: nothing may read or free them.
TEST_F(WizardInput, StrayWorkerMessagesFromAnotherProgramChangeNothing)
{
    const auto postStrays = [](HWND window) {
        EXPECT_TRUE(PostMessageW(window, WM_APP + 2, 0, 0x12345678));
        EXPECT_TRUE(PostMessageW(window, WM_APP + 1, 0, 0x7FFE0000));
        EXPECT_TRUE(PostMessageW(window, WM_APP + 2, 0, 0));
        Sleep(1000);
    };
    const std::wstring folder = InstallFolder();
    const HWND window = StartWizard(L"--force-runtime " + DirArgument(folder), RuntimeFailingProgram());
    ASSERT_NE(window, nullptr);

    postStrays(window);
    ASSERT_FALSE(WaitForExit(setup, 0).has_value()) << "the setup program ended";
    EXPECT_EQ(TextOf(window), English.languageTitle);
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)), English.installerLanguage);
    EXPECT_TRUE(IsShown(Control(window, LanguageListId)));
    EXPECT_EQ(FindChild(window, L"Button", English.launch), nullptr);

    ChooseLanguage(window, English);
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitUntil(
        [&] { return TextOf(Control(window, StatusLabelId)).starts_with(English.downloadingRuntime); }, 60000));
    // A forged result while busy would end the run early.
    postStrays(window);
    ASSERT_FALSE(WaitForExit(setup, 0).has_value()) << "the setup program ended";
    EXPECT_FALSE(IsShown(Control(window, PrimaryButtonId))) << "the run was taken for finished";
    EXPECT_FALSE(IsShown(Control(window, SecondaryButtonId)));

    ASSERT_TRUE(WaitForRun(window));
    EXPECT_EQ(TextOf(Control(window, StatusLabelId)),
              std::wstring(English.runtimeFailed) + L"The Microsoft download server returned HTTP 404.");
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

// "Continue" grows the window, and the "Start menu shortcut" box lies where
// the button was: the second click of a double click must not reach it. A
// double click on a list item leaves the page as well. A later click is the
// user's own and must still count.
TEST_F(WizardInput, ADoubleClickThatLeavesTheLanguagePageLeavesBothShortcutBoxesTicked)
{
    for (const int clicked : {PrimaryButtonId, LanguageListId}) {
        SCOPED_TRACE("double click on control " + std::to_string(clicked));
        const HWND window = StartWizard(DirArgument(InstallFolder()));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(BringToFront(window));
        PointerClicks(Control(window, clicked), 2, 120);
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000)) << "no options page";
        const HWND startMenu = Control(window, StartMenuShortcutCheckId);
        Sleep(500);
        EXPECT_TRUE(IsChecked(Control(window, DesktopShortcutCheckId)));
        EXPECT_TRUE(IsChecked(startMenu)) << "the second click unticked the box under the pointer";
        EXPECT_TRUE(IsShown(Control(window, PrimaryButtonId))) << "the second click started the run";

        // A click after the double-click time is the user's own.
        Sleep(GetDoubleClickTime());
        PointerClicks(startMenu, 1, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsChecked(startMenu); }, 5000)) << "a later click on the box was lost";
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

// How light each pixel of a text area is, from 0 (the background) to 255
// (the text colour): the light text on the dark window, or the white text of
// a reference drawing on black.
std::vector<int> Lightness(const Picture& picture, RECT area, int background, int text)
{
    std::vector<int> lightness;
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x) {
            lightness.push_back((picture.At(x, y).green - background) * 255 / (text - background));
        }
    }
    return lightness;
}

// The text drawn here in the wizard's font the way a static text control
// draws it (left-aligned, wrapped), with or without "&" taken as a prefix.
Picture ReferenceText(const std::wstring& text, SIZE size, bool asItIs)
{
    Picture picture;
    const HDC screen = GetDC(nullptr);
    const int height = -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72);
    const HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = size.cx;
    format.bmiHeader.biHeight = -size.cy;  // top-down rows
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    if (bitmap != nullptr && font != nullptr) {
        const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        const HGDIOBJ oldFont = SelectObject(memory, font);
        RECT bounds{0, 0, size.cx, size.cy};
        FillRect(memory, &bounds, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(memory, RGB(255, 255, 255));
        SetBkMode(memory, TRANSPARENT);
        DrawTextW(memory, text.c_str(), -1, &bounds,
                  DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | (asItIs ? DT_NOPREFIX : 0));
        GdiFlush();
        picture.width = size.cx;
        picture.height = size.cy;
        const auto* pixels = static_cast<const uint8_t*>(bits);
        for (int index = 0; index < size.cx * size.cy; ++index) {
            picture.pixels.push_back({pixels[index * 4 + 2], pixels[index * 4 + 1], pixels[index * 4]});
        }
        SelectObject(memory, oldFont);
        SelectObject(memory, oldBitmap);
    }
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return picture;
}

// Pixels that are clearly text in one and clearly background in the other;
// the smoothed edges of the letters may differ a little between the two.
int Differences(const std::vector<int>& first, const std::vector<int>& second)
{
    int count = 0;
    for (size_t index = 0; index < first.size() && index < second.size(); ++index) {
        count += std::abs(first[index] - second[index]) > 160 ? 1 : 0;
    }
    return count;
}

// A folder whose name holds "&", in a refusal: the label must show the "&"
// and underline nothing, as the text drawn with DT_NOPREFIX does.
TEST_F(WizardInput, AFolderRefusalWithAnAmpersandIsShownAsItIs)
{
    // A file where the installation folder's parent should be.
    WriteFileBytes(temp / L"R&D", "a file, not a folder");
    const std::wstring folder = InstallFolder(L"R&D\\Vidlark");
    const HWND window = StartWizard(DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    Click(Control(window, PrimaryButtonId));
    const HWND label = Control(window, FolderMessageId);
    ASSERT_TRUE(WaitUntil([&] { return IsShown(label); }, 10000)) << "the folder was not refused";
    const std::wstring failure = TextOf(label);
    ASSERT_NE(failure.find(L"R&D"), std::wstring::npos) << Narrow(failure);

    const RECT area = AreaOf(window, label);
    const SIZE size{area.right - area.left, area.bottom - area.top};
    const RECT whole{0, 0, size.cx, size.cy};
    const std::vector<int> shown = Lightness(CaptureClient(window), area, Background.green, Text.green);
    const std::vector<int> asItIs = Lightness(ReferenceText(failure, size, true), whole, 0, 255);
    const std::vector<int> withPrefix = Lightness(ReferenceText(failure, size, false), whole, 0, 255);
    const int inkPixels = static_cast<int>(std::count_if(asItIs.begin(), asItIs.end(), [](int l) { return l > 128; }));
    ASSERT_GT(inkPixels, 500) << "no reference text drawn";
    const int fromAsItIs = Differences(shown, asItIs);
    const int fromPrefix = Differences(shown, withPrefix);
    EXPECT_LT(fromAsItIs, inkPixels / 20) << "the label is not the text as it is";
    EXPECT_GT(fromPrefix, fromAsItIs * 4 + 50) << "the label looks like the text with \"&\" taken as a prefix";
    SaveScreenshot(CaptureClient(window), L"en-refused-ampersand");

    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

}  // namespace
}  // namespace vidlark::test

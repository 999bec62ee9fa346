/*
 * Drives the real setup wizard and judges it by its pixels: a page is brought up, its client area
 * is captured, and the colours found in parts of the picture are compared with those the palette
 * or the theme prescribes. AreaOf turns a control into a rectangle of the picture, and the Expect
 * helpers combine such rectangles into checks for a page, its buttons or its progress bar. The
 * tests wait for a text, a control or a bar position before they capture, since a picture taken
 * right after a click could still show the page before. The same window must stay open between a
 * capture and its checks, because the helpers ask the live controls where they are.
 */
#include "ui/wizard_fixture.h"

#include "ui/paint_rules.h"
#include "variants/high_contrast_theme.h"

namespace vidlark::test {
namespace {

// The expected colours are derived from the palette, so a changed shade moves the expectations
// with it. The tests check which role is painted where, not the shade itself.
constexpr Palette Dark = DarkPalette();
constexpr Rgb Background = RgbOf(Dark.background);
constexpr Rgb Text = RgbOf(Dark.text);
constexpr Rgb ListBackground = RgbOf(Dark.panel);
constexpr Rgb SelectedItem = RgbOf(Dark.selectedItem);  // also the progress bar's background
constexpr Rgb Accent = RgbOf(Dark.progress);  // the progress bar and the selected language's bar
constexpr Rgb Primary = RgbOf(Dark.primary);
constexpr Rgb AccentPressed = RgbOf(Dark.primaryPressed);
constexpr Rgb AccentBorder = RgbOf(Dark.primaryBorder);
constexpr Rgb Secondary = RgbOf(Dark.secondary);
constexpr Rgb SecondaryPressed = RgbOf(Dark.secondaryPressed);
constexpr Rgb SecondaryBorder = RgbOf(Dark.secondaryBorder);
constexpr Rgb Disabled = RgbOf(Dark.disabled);
constexpr Rgb DisabledBorder = RgbOf(Dark.disabledBorder);
constexpr Rgb DisabledText = RgbOf(Dark.disabledText);

using WizardPainting = WizardTest;

// A control's client area in the window's client coordinates, shrunk by
// `inset` on every side.
RECT AreaOf(HWND window, HWND control, int inset = 0)
{
    RECT area{};
    GetClientRect(control, &area);
    // The 2 makes MapWindowPoints treat the RECT as two points, its top left and bottom right
    // corners. With an inset of 4, a 100 by 30 control at (20, 40) gives 24, 44 to 116, 66.
    MapWindowPoints(control, window, reinterpret_cast<POINT*>(&area), 2);
    InflateRect(&area, -inset, -inset);
    return area;
}

// The fill of an owner-drawn button: inside its 1-pixel margin and border,
// away from the rounded corners.
Rgb ButtonFill(const Picture& picture, HWND window, int id)
{
    // The label lies inside this area too, so the result is the fill only as long as the fill
    // covers more of it than the text does.
    return DominantColour(picture, AreaOf(window, Control(window, id), 4));
}

// The dominant colour alone would let a wrongly painted edge pass, so two opposite corners are
// probed as well. Both points are 3 pixels in: in a picture 600 wide the last column is 599 and
// the probe is at 596.
void ExpectBackground(const Picture& picture)
{
    EXPECT_EQ(Describe(DominantColour(picture, {0, 0, picture.width, picture.height})), Describe(Background));
    for (const POINT corner : {POINT{3, 3}, POINT{picture.width - 4, picture.height - 4}}) {
        EXPECT_EQ(Describe(picture.At(corner.x, corner.y)), Describe(Background))
            << "at " << corner.x << "," << corner.y;
    }
}

// What each page must look like, checked on the pictures of every page.
void ExpectLanguagePageColours(const Picture& picture, HWND window, int selected)
{
    ExpectBackground(picture);
    const HWND list = Control(window, LanguageListId);
    const RECT listArea = AreaOf(window, list);
    // Asked from the list itself, so the item rectangles below follow its real row height. They
    // also rely on the list not being scrolled.
    const int itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    for (int index = 0; index < 2; ++index) {
        // Two pixels are left out on each side to keep clear of the neighbouring item and the
        // list's edge. With a height of 28, item 1 is sampled from 30 to 54 below the list's top.
        const RECT item{listArea.left + 2, listArea.top + index * itemHeight + 2, listArea.right - 2,
                        listArea.top + (index + 1) * itemHeight - 2};
        EXPECT_EQ(Describe(DominantColour(picture, item)), Describe(index == selected ? SelectedItem : ListBackground))
            << "list item " << index;
        // Not by its shade alone: a bar left of the text marks the selected one.
        EXPECT_EQ(CountColour(picture, {item.left, item.top, item.left + 12, item.bottom}, Accent) > 0,
                  index == selected)
            << "selection bar of list item " << index;
        EXPECT_GT(CountColour(picture, item, Text), 0) << "no text in list item " << index;
        // The text starts 12 pixels into the item.
        LONG firstText = listArea.right;
        // Finds the leftmost text pixel over all rows: each hit lowers the limit of x, so later
        // rows search only further left. The limit of 128 has to stay above the green of the
        // selection bar and of both item fills, or these would count as text. Without a hit the
        // result stays at the right edge and fails the upper bound below.
        for (LONG y = item.top; y < item.bottom; ++y) {
            for (LONG x = listArea.left; x < firstText; ++x) {
                if (picture.At(x, y).green > 128) {
                    firstText = x;
                }
            }
        }
        // Up to 4 pixels more than the nominal 12 are accepted, because a glyph may begin a little
        // to the right of its drawing position and its soft edge can stay below the limit.
        EXPECT_GE(firstText - listArea.left, 12) << "list item " << index;
        EXPECT_LE(firstText - listArea.left, 16) << "list item " << index;
    }
    EXPECT_EQ(Describe(ButtonFill(picture, window, PrimaryButtonId)), Describe(Primary));
    EXPECT_GT(CountColour(picture, AreaOf(window, Control(window, StatusLabelId)), Text), 0) << "no label text";
}

// A page need not show both buttons, so a hidden one is skipped rather than reported. A test that
// depends on a certain button has to wait for it or check it itself.
void ExpectButtons(const Picture& picture, HWND window)
{
    ExpectBackground(picture);
    if (IsShown(Control(window, PrimaryButtonId))) {
        EXPECT_EQ(Describe(ButtonFill(picture, window, PrimaryButtonId)), Describe(Primary));
    }
    if (IsShown(Control(window, SecondaryButtonId))) {
        EXPECT_EQ(Describe(ButtonFill(picture, window, SecondaryButtonId)), Describe(Secondary));
    }
}

// The filled part of the bar in the accent, the rest in its background.
void ExpectProgressBar(const Picture& picture, HWND window)
{
    const HWND bar = Control(window, ProgressBarId);
    const RECT area = AreaOf(window, bar, 1);
    const int position = ProgressPosition(bar);
    // Both parts need some width for the samples below, so an almost empty or almost full bar
    // cannot be judged. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GT(position, 5);
    ASSERT_LT(position, 95);
    // In an area 400 wide, position 15 puts the boundary 60 pixels from the left. The filled
    // sample then covers 2 to 56 and the empty one 64 to 398, so a boundary rounded differently by
    // a pixel or so does no harm.
    const LONG filledTo = area.left + (area.right - area.left) * position / 100;
    EXPECT_EQ(Describe(DominantColour(picture, {area.left + 2, area.top, filledTo - 4, area.bottom})),
              Describe(Accent));
    EXPECT_EQ(Describe(DominantColour(picture, {filledTo + 4, area.top, area.right - 2, area.bottom})),
              Describe(SelectedItem));
}

// The language is part of the name because both passes of the loop use the same page names.
std::wstring ShotName(const WizardTexts& texts, const wchar_t* page)
{
    return std::wstring(texts.name) + L"-" + page;
}

// Every page in both languages, checked from its pixels and saved as a
// picture (the README shows the English ones).
TEST_F(WizardPainting, EveryPageInBothLanguagesScreenshots)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        {
            // A run that fails in the runtime step after some seconds of
            // progress: the progress and the failed-run pictures. Both runs
            // show the default folder, as a user's first run does.
            const std::wstring folder = DefaultInstallFolder();
            const HWND window = StartWizard(L"--force-runtime", RuntimeFailingProgram());
            ASSERT_NE(window, nullptr);
            ClickListItem(Control(window, LanguageListId), texts->listIndex);
            // The title changes with the chosen language, so it shows that the click has taken
            // effect before the picture is taken.
            ASSERT_TRUE(WaitUntil([&] { return TextOf(window) == texts->languageTitle; }, 5000));
            Picture picture = CaptureClient(window);
            SaveScreenshot(picture, ShotName(*texts, L"1-language"));
            ExpectLanguagePageColours(picture, window, texts->listIndex);

            Click(Control(window, PrimaryButtonId));
            ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000));
            picture = CaptureClient(window);
            SaveScreenshot(picture, ShotName(*texts, L"2-options"));
            ExpectButtons(picture, window);

            Click(Control(window, PrimaryButtonId));
            // Text and position are both awaited, so the picture shows the same moment in every
            // run. Position 15 also lies within the range that ExpectProgressBar can judge.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return TextOf(Control(window, StatusLabelId)).starts_with(texts->downloadingRuntime) &&
                           ProgressPosition(Control(window, ProgressBarId)) == 15;
                },
                60000));
            picture = CaptureClient(window);
            SaveScreenshot(picture, ShotName(*texts, L"3-progress"));
            ExpectBackground(picture);
            ExpectProgressBar(picture, window);
            EXPECT_GT(CountColour(picture, AreaOf(window, Control(window, StatusLabelId)), Text), 0);

            ASSERT_TRUE(WaitForRun(window));
            EXPECT_FALSE(std::filesystem::exists(folder + L"\\Vidlark.exe"));
            picture = CaptureClient(window);
            SaveScreenshot(picture, ShotName(*texts, L"failed"));
            ExpectButtons(picture, window);
            // The bar has to stay partly filled after the failure: ExpectProgressBar refuses a
            // position of 5 or less and of 95 or more.
            ExpectProgressBar(picture, window);
            RequestClose(window);
            // Closing the window after a failed run still ends the wizard with 0, unlike a failed
            // passive run, which returns 1.
            EXPECT_EQ(WaitForExit(setup, 30000), 0u);
        }
        {
            const HWND window = StartWizard(L"");
            ASSERT_NE(window, nullptr);
            // Leaves the wizard on the options page, so the single click that follows already
            // starts the installation.
            ChooseLanguage(window, *texts);
            Click(Control(window, PrimaryButtonId));
            // This button marks the finish page. The long limit covers a complete installation.
            ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000));
            const Picture picture = CaptureClient(window);
            SaveScreenshot(picture, ShotName(*texts, L"4-finish"));
            EXPECT_NE(FindChild(window, L"Edit", DefaultInstallFolder() + L"\\extension"), nullptr);
            ExpectButtons(picture, window);
            // These are fixed client coordinates, not taken from a control, so they have to follow
            // any change to the page's layout.
            EXPECT_GT(CountColour(picture, {24, 62, 596, 316}, Text), 100) << "no instructions drawn";
            RequestClose(window);
            EXPECT_EQ(WaitForExit(setup, 30000), 0u);
            // The next language starts from a machine without the product.
            EXPECT_TRUE(Uninstall(DefaultInstallFolder()));
            ForgetInstallations();
        }
    }
}

// Puts the two buttons of one running wizard into each state by message and compares fill, border,
// label and surroundings. Nothing is installed, since no button is clicked after the language is
// chosen.
TEST_F(WizardPainting, ButtonStatesHaveTheirOwnFillBorderAndText)
{
    struct Case {
        int id;
        bool pressed;
        bool disabled;
        Rgb fill;
        Rgb border;
    };
    // Pressing changes the fill but keeps the border, while disabling replaces both. Disabled wins
    // over pressed, which the row with both flags pins down.
    const std::vector<Case> cases = {
        {PrimaryButtonId, false, false, Primary, AccentBorder},
        {PrimaryButtonId, true, false, AccentPressed, AccentBorder},
        {PrimaryButtonId, false, true, Disabled, DisabledBorder},
        {PrimaryButtonId, true, true, Disabled, DisabledBorder},
        {SecondaryButtonId, false, false, Secondary, SecondaryBorder},
        {SecondaryButtonId, true, false, SecondaryPressed, SecondaryBorder},
        {SecondaryButtonId, false, true, Disabled, DisabledBorder},
    };
    const HWND window = StartWizard(DirArgument(temp / L"Vidlark"));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    for (const Case& test : cases) {
        SCOPED_TRACE("button " + std::to_string(test.id) + (test.pressed ? " pressed" : "") +
                     (test.disabled ? " disabled" : ""));
        const HWND button = Control(window, test.id);
        // The states a user's mouse and the busy rule would give it.
        SendMessageW(button, BM_SETSTATE, test.pressed ? TRUE : FALSE, 0);
        // BM_SETSTATE above changes only the pressed look and triggers no click, so the wizard
        // stays on this page through all rows.
        EnableWindow(button, test.disabled ? FALSE : TRUE);
        const Picture picture = CaptureClient(window);
        EXPECT_EQ(Describe(ButtonFill(picture, window, test.id)), Describe(test.fill));
        const RECT area = AreaOf(window, button);
        EXPECT_GT(CountColour(picture, area, test.border), 100) << "border " << Describe(test.border);
        EXPECT_GT(CountColour(picture, area, test.disabled ? DisabledText : Text), 0) << "no label in its colour";
        // Outside the rounded border, the margin and the corners show the
        // window, not a light frame.
        for (const POINT point : {POINT{area.left, (area.top + area.bottom) / 2}, POINT{area.left + 1, area.top + 1},
                                  POINT{area.right - 2, area.bottom - 2}}) {
            // The first point is in the 1-pixel margin halfway down the left side. The other two
            // are where a square border would have its corners, which the rounded one leaves bare;
            // right - 2 is the last column but one, as the right edge is exclusive.
            EXPECT_EQ(Describe(picture.At(point.x, point.y)), Describe(Background))
                << "at " << point.x << "," << point.y;
        }
        // The window is shared by all rows, so a state left behind would carry over into the next
        // picture.
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        EnableWindow(button, TRUE);
    }
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

// The colours of the high-contrast black theme that the test build sees.
constexpr Rgb ContrastWindow = RgbOf(HighContrastBlackTheme.window);
constexpr Rgb ContrastText = RgbOf(HighContrastBlackTheme.windowText);
constexpr Rgb ContrastHighlight = RgbOf(HighContrastBlackTheme.highlight);

// Both buttons in the theme's button colours, with an edge in its text colour.
void ExpectContrastButtons(const Picture& picture, HWND window)
{
    EXPECT_EQ(Describe(DominantColour(picture, {0, 0, picture.width, picture.height})), Describe(ContrastWindow));
    for (const int id : {PrimaryButtonId, SecondaryButtonId}) {
        if (!IsShown(Control(window, id))) {
            continue;
        }
        // In this theme the fill is expected to equal the window's colour, so only the edge and
        // the label set a button apart. That is why the count in the text colour follows.
        EXPECT_EQ(Describe(ButtonFill(picture, window, id)), Describe(ContrastWindow)) << "button " << id;
        EXPECT_GT(CountColour(picture, AreaOf(window, Control(window, id)), ContrastText), 100)
            << "no edge or label in the text colour on button " << id;
    }
}

// Every page of the test build that sees high contrast on, checked in the
// theme's colours and pictured: nothing of the dark look or its red remains.
TEST_F(WizardPainting, HighContrastPaintsEveryPageInTheThemesColours)
{
    {
        // Taken away for a failing runtime step; the build downloads from
        // the local server, as the failing build does.
        RuntimeFailingProgram();
        const HWND window =
            StartWizard(L"--force-runtime " + DirArgument(InstallFolder()), VIDLARK_TEST_HIGH_CONTRAST_SETUP_EXE);
        ASSERT_NE(window, nullptr);
        Picture picture = CaptureClient(window);
        SaveScreenshot(picture, L"contrast-1-language");
        ExpectContrastButtons(picture, window);
        const RECT list = AreaOf(window, Control(window, LanguageListId));
        // No list item is clicked in this run: the first must be selected from the start, and the
        // wait for the download further down expects English. The item's height is a fixed 28
        // here, not asked from the list.
        const RECT firstItem{list.left + 2, list.top + 2, list.right - 2, list.top + 28};
        EXPECT_EQ(Describe(DominantColour(picture, firstItem)), Describe(ContrastHighlight)) << "selected item";
        // The strip ends 12 pixels from the list's left edge, where the item's text begins, so
        // letters in the same colour cannot pass for the bar.
        EXPECT_GT(CountColour(picture, {firstItem.left, firstItem.top, firstItem.left + 10, firstItem.bottom},
                              ContrastWindow),
                  0)
            << "no selection bar in the highlight's text colour";
        EXPECT_EQ(CountColour(picture, {0, 0, picture.width, picture.height}, Accent), 0) << "the dark look's red";

        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000));
        picture = CaptureClient(window);
        SaveScreenshot(picture, L"contrast-2-options");
        ExpectContrastButtons(picture, window);
        EXPECT_GT(CountColour(picture, AreaOf(window, Control(window, StatusLabelId)), ContrastText), 0);

        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return TextOf(Control(window, StatusLabelId)).starts_with(English.downloadingRuntime) &&
                       ProgressPosition(Control(window, ProgressBarId)) == 15;
            },
            60000));
        picture = CaptureClient(window);
        SaveScreenshot(picture, L"contrast-3-progress");
        const RECT bar = AreaOf(window, Control(window, ProgressBarId), 1);
        // Only the start of the bar is sampled. At position 15 the filled part reaches past these
        // 20 pixels if the bar is at least 134 wide.
        EXPECT_EQ(Describe(DominantColour(picture, {bar.left + 2, bar.top, bar.left + 20, bar.bottom})),
                  Describe(ContrastHighlight));

        ASSERT_TRUE(WaitForRun(window));
        picture = CaptureClient(window);
        SaveScreenshot(picture, L"contrast-failed");
        ExpectContrastButtons(picture, window);
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
    // A second run without the forced runtime step and in a folder of its own, as the failed run
    // above never reaches the finish page.
    const HWND window = StartWizard(DirArgument(InstallFolder(L"Contrast")), VIDLARK_TEST_HIGH_CONTRAST_SETUP_EXE);
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, English);
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
        << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
    const Picture picture = CaptureClient(window);
    SaveScreenshot(picture, L"contrast-4-finish");
    ExpectContrastButtons(picture, window);
    EXPECT_GT(CountColour(picture, {24, 62, 596, 316}, ContrastText), 100) << "no instructions drawn";
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

}  // namespace
}  // namespace vidlark::test

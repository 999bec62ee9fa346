/*
 * Checks the window's rules with tables of inputs and expected results: colours, title bar
 * requests, label length, font height, percent, language choice and the retry loop that hands over
 * the worker's result. The functions are called directly, and where a rule talks to the system,
 * lambdas play the system's part so that refusals and failed posts can be scripted and counted.
 * Only the label test creates a real window and so needs a display. The tests share no state and
 * can run in any order.
 */
#include "ui/paint_rules.h"
#include "ui/setup_worker.h"
#include "ui/window_texts.h"
#include "ui/window_theme.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <map>
#include <utility>
#include <vector>

namespace vidlark {
namespace {

// The eight rows are the full product of the three flags. In the four disabled rows neither
// `primary` nor `pressed` changes the result, while in the enabled rows a press changes fill and
// text but leaves the border alone.
TEST(ButtonColors, DisabledWinsOverPressedAndEachStateHasItsColours)
{
    struct Case {
        bool primary;
        bool disabled;
        bool pressed;
        COLORREF fill;
        COLORREF border;
        COLORREF text;
    };
    // Being constexpr, this also demands that DarkPalette() stays usable in constant expressions;
    // otherwise the test no longer compiles.
    constexpr Palette p = DarkPalette();
    const Case cases[] = {
        {true, false, false, p.primary, p.primaryBorder, p.buttonText},
        {true, false, true, p.primaryPressed, p.primaryBorder, p.pressedText},
        {false, false, false, p.secondary, p.secondaryBorder, p.buttonText},
        {false, false, true, p.secondaryPressed, p.secondaryBorder, p.pressedText},
        {true, true, false, p.disabled, p.disabledBorder, p.disabledText},
        {true, true, true, p.disabled, p.disabledBorder, p.disabledText},
        {false, true, false, p.disabled, p.disabledBorder, p.disabledText},
        {false, true, true, p.disabled, p.disabledBorder, p.disabledText},
    };
    for (const Case& c : cases) {
        const ButtonColors colors = ColorsForButton(p, c.primary, c.disabled, c.pressed);
        // Names the row for the three expectations below, which carry no message of their own.
        SCOPED_TRACE(testing::Message() << "primary " << c.primary << " disabled " << c.disabled << " pressed " << c.pressed);
        EXPECT_EQ(colors.fill, c.fill);
        EXPECT_EQ(colors.border, c.border);
        EXPECT_EQ(colors.text, c.text);
    }
}

TEST(Palette, ContrastRatiosFollowTheWcagFormula)
{
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, the largest
    // possible. The next line swaps the arguments: the lighter colour must end up on top whichever
    // comes first.
    EXPECT_NEAR(ContrastRatio(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(RGB(255, 255, 255), RGB(0, 0, 0)), 21.0, 1e-9);
    // Equal colours cancel out to 1, the smallest possible ratio.
    EXPECT_NEAR(ContrastRatio(RGB(119, 119, 119), RGB(119, 119, 119)), 1.0, 1e-9);
    // Measured on the earlier look: light text on the brightest red, and
    // the pressed red that already read well.
    EXPECT_NEAR(ContrastRatio(RGB(246, 247, 249), RGB(255, 0, 51)), 3.70, 0.01);
    EXPECT_NEAR(ContrastRatio(RGB(246, 247, 249), RGB(190, 0, 38)), 6.09, 0.01);
    // A grey just above the 4.5 that the next test demands of text, so a small error in the
    // formula near that limit would show here.
    EXPECT_NEAR(ContrastRatio(RGB(118, 118, 118), RGB(255, 255, 255)), 4.54, 0.01);
}

// Every text against its background 4.5:1; every control edge, focus cue,
// selection cue and the progress bar 3:1 against what lies next to it.
// Disabled buttons are left out: an inactive control carries no such duty.
TEST(Palette, EveryPairOfTheDarkLookIsReadable)
{
    constexpr double Text = 4.5;
    constexpr double Graphics = 3.0;
    const Palette p = DarkPalette();
    struct Pair {
        const char* what;
        COLORREF first;
        COLORREF second;
        // The lowest ratio that passes; reaching it exactly is enough.
        double least;
    };
    const Pair pairs[] = {
        {"text on the window", p.text, p.background, Text},
        {"list item text", p.text, p.panel, Text},
        {"selected list item text", p.selectedText, p.selectedItem, Text},
        {"primary button label", p.buttonText, p.primary, Text},
        {"pressed primary button label", p.pressedText, p.primaryPressed, Text},
        {"secondary button label", p.buttonText, p.secondary, Text},
        {"pressed secondary button label", p.pressedText, p.secondaryPressed, Text},
        {"primary button against the window", p.primary, p.background, Graphics},
        {"primary button border against the window", p.primaryBorder, p.background, Graphics},
        {"secondary button border against the window", p.secondaryBorder, p.background, Graphics},
        {"secondary button border against its fill", p.secondaryBorder, p.secondary, Graphics},
        {"secondary button border against its pressed fill", p.secondaryBorder, p.secondaryPressed, Graphics},
        {"selection bar against the selected item", p.selectionMark, p.selectedItem, Graphics},
        {"focus ring on the window", p.focusRing, p.background, Graphics},
        {"focus ring on a list item", p.focusRing, p.panel, Graphics},
        {"focus ring on the selected item", p.focusRing, p.selectedItem, Graphics},
        {"focus ring on the primary button", p.focusRing, p.primary, Graphics},
        {"focus ring on the pressed primary button", p.focusRing, p.primaryPressed, Graphics},
        {"focus ring on the secondary button", p.focusRing, p.secondary, Graphics},
        {"progress against its track", p.progress, p.progressTrack, Graphics},
    };
    // The expectation is not fatal, so one run lists every pair that falls short instead of
    // stopping at the first.
    for (const Pair& pair : pairs) {
        EXPECT_GE(ContrastRatio(pair.first, pair.second), pair.least) << pair.what;
    }
}

// Pins exact values, because the contrast test alone would accept any other readable colours. The
// bright red reaches only 3.70 with the light text measured above, short of 4.5, but the progress
// and selection bars need just 3:1; the darker pressed red, at 6.09, can carry a label.
TEST(Palette, TheDarkLookKeepsItsRedAccent)
{
    const Palette palette = DarkPalette();
    EXPECT_EQ(palette.progress, RGB(255, 0, 51));
    EXPECT_EQ(palette.selectionMark, RGB(255, 0, 51));
    EXPECT_EQ(palette.primaryPressed, RGB(190, 0, 38));
    EXPECT_EQ(palette.background, RGB(16, 18, 22));
}

TEST(Palette, HighContrastPaintsWithTheThemesColoursAndTheDarkLookOtherwise)
{
    // Colours no palette of ours holds, so that each must come from its
    // own system colour.
    const SystemColors system{
        .window = RGB(1, 1, 1),
        .windowText = RGB(2, 2, 2),
        .highlight = RGB(3, 3, 3),
        .highlightText = RGB(4, 4, 4),
        .buttonFace = RGB(5, 5, 5),
        .buttonText = RGB(6, 6, 6),
        .grayText = RGB(7, 7, 7),
    };
    // The flag alone decides which palette comes back; the system colours are passed in both
    // calls.
    const Palette high = PaletteFor({.highContrast = true, .system = system});
    struct Role {
        const char* what;
        COLORREF actual;
        COLORREF expected;
    };
    // Roles that are drawn on each other must take colours the theme pairs up: the selection bar
    // uses highlightText because it lies on highlight, and a pressed button changes fill and text
    // together. A role moved to another system colour fails its row by name, as the seven values
    // all differ.
    const Role roles[] = {
        {"window", high.background, system.window},
        {"text", high.text, system.windowText},
        {"list", high.panel, system.window},
        {"selected item", high.selectedItem, system.highlight},
        {"selected text", high.selectedText, system.highlightText},
        {"selection bar", high.selectionMark, system.highlightText},
        {"progress", high.progress, system.highlight},
        {"progress track", high.progressTrack, system.window},
        {"primary button", high.primary, system.buttonFace},
        {"secondary button", high.secondary, system.buttonFace},
        {"pressed primary button", high.primaryPressed, system.highlight},
        {"pressed secondary button", high.secondaryPressed, system.highlight},
        {"primary border", high.primaryBorder, system.buttonText},
        {"secondary border", high.secondaryBorder, system.buttonText},
        {"button text", high.buttonText, system.buttonText},
        {"pressed button text", high.pressedText, system.highlightText},
        {"disabled button", high.disabled, system.buttonFace},
        {"disabled border", high.disabledBorder, system.grayText},
        {"disabled text", high.disabledText, system.grayText},
        {"focus ring", high.focusRing, system.windowText},
    };
    for (const Role& role : roles) {
        EXPECT_EQ(role.actual, role.expected) << role.what;
    }

    // Off, the system's colours have no say, whatever they are.
    const Palette off = PaletteFor({.highContrast = false, .system = system});
    // Four fields are compared as a sample, taken from the window, its text, a button and the
    // focus ring.
    const Palette dark = DarkPalette();
    EXPECT_EQ(off.background, dark.background);
    EXPECT_EQ(off.text, dark.text);
    EXPECT_EQ(off.primary, dark.primary);
    EXPECT_EQ(off.focusRing, dark.focusRing);
}

// Attribute 20 is the current one and 19 the older one. The setter is a callback, so the test can
// refuse chosen attributes and record what is asked, without a window.
TEST(TitleBar, TheOlderAttributeIsAskedOnlyWhenTheCurrentOneIsRefused)
{
    using Request = std::pair<DWORD, DWORD>;
    const DWORD background = DarkPalette().background;
    const DWORD text = DarkPalette().text;
    // RGB() leaves the top byte zero, so this value cannot be mistaken for a palette colour.
    const DWORD systemColour = 0xFFFFFFFF;
    struct Case {
        const char* what;
        void (*request)(const WindowAttributeSetter&);
        // An attribute missing from this map succeeds, so an empty map means a system that accepts
        // everything.
        std::map<DWORD, HRESULT> refused;  // attribute -> failure it returns
        std::vector<Request> requests;
    };
    const Case cases[] = {
        {"dark", RequestDarkTitleBar, {}, {{20, 1}, {35, background}, {36, text}}},
        {"dark", RequestDarkTitleBar, {{20, E_INVALIDARG}}, {{20, 1}, {19, 1}, {35, background}, {36, text}}},
        // Nothing understood (an older system, or Wine): every request is
        // made once and the window goes on.
        {"dark",
         RequestDarkTitleBar,
         {{20, E_INVALIDARG}, {19, E_INVALIDARG}, {35, E_INVALIDARG}, {36, E_INVALIDARG}},
         {{20, 1}, {19, 1}, {35, background}, {36, text}}},
        // High contrast: the title bar goes back to the system's colours.
        {"system", RequestSystemTitleBar, {}, {{20, 0}, {35, systemColour}, {36, systemColour}}},
        {"system",
         RequestSystemTitleBar,
         {{20, E_INVALIDARG}},
         {{20, 0}, {19, 0}, {35, systemColour}, {36, systemColour}}},
    };
    for (const Case& c : cases) {
        std::vector<Request> requests;
        // In the second row 20 is refused, so 19 is asked with the same value 1 and accepted; 35
        // and 36 follow either way. Each request is recorded before it is answered, so refused
        // ones count too.
        c.request([&](DWORD attribute, DWORD value) {
            requests.emplace_back(attribute, value);
            const auto refusal = c.refused.find(attribute);
            return refusal == c.refused.end() ? S_OK : refusal->second;
        });
        // Comparing the vectors checks order and values, and also that nothing is asked twice or
        // in addition.
        EXPECT_EQ(requests, c.requests) << c.what << ", " << c.refused.size() << " refused";
    }
}

TEST(ButtonLabel, ALabelLongerThan127CharactersIsCut)
{
    // Lacks WS_VISIBLE, so it never appears on the screen.
    const HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_POPUP | BS_OWNERDRAW, 0, 0, 170, 40, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(button, nullptr) << "no window; is DISPLAY set for the tests?";
    // The rows surround the limit: 127 characters come back whole, 128 lose one, and 131 lose
    // exactly "tail". The Cyrillic row shows that characters are counted, not bytes.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Retry", L"Retry"},
        {std::wstring(127, L'ж'), std::wstring(127, L'ж')},
        {std::wstring(128, L'a'), std::wstring(127, L'a')},
        {std::wstring(127, L'b') + L"tail", std::wstring(127, L'b')},
    };
    for (const auto& [text, shown] : cases) {
        SetWindowTextW(button, text.c_str());
        // Not fatal, so the loop always goes on to DestroyWindow below.
        EXPECT_EQ(ButtonLabel(button), shown) << text.size() << " characters";
    }
    DestroyWindow(button);
}

// A point is 1/72 inch, so ten points at 120 pixels per inch are 10 * 120 / 72 = 16.67, rounded to
// 17; cutting off the fraction would give 16. The result is negative because GDI reads a negative
// font height as the height of the characters, not of the whole cell.
TEST(FontHeight, TenPointsRoundedToTheNearestPixel)
{
    const std::pair<int, int> cases[] = {{96, -13}, {120, -17}, {144, -20}, {192, -27}, {72, -10}};
    for (const auto& [pixelsPerInch, height] : cases) {
        EXPECT_EQ(FontHeightForDpi(pixelsPerInch), height) << pixelsPerInch << " pixels per inch";
    }
}

TEST(ProgressPercent, ReportsOutsideZeroToHundredArePinned)
{
    // The extremes of int guard against arithmetic that overflows before the value is limited.
    const std::pair<int, int> cases[] = {{-5, 0},     {0, 0},       {2, 2},        {100, 100},
                                         {250, 100},  {INT_MIN, 0}, {INT_MAX, 100}};
    for (const auto& [reported, shown] : cases) {
        EXPECT_EQ(ClampPercent(reported), shown) << reported;
    }
}

TEST(WindowLanguage, OnlyExactlyRuIsRussian)
{
    EXPECT_TRUE(IsRussian(L"ru"));
    // Another case, a longer word or a trailing space is enough to miss; the comparison neither
    // folds nor trims.
    for (const wchar_t* other : {L"RU", L"Ru", L"en", L"", L"rus", L"ru "}) {
        EXPECT_FALSE(IsRussian(other)) << other;
    }
    // Index 1 is the only one that selects Russian; any other falls back to English, so an empty
    // selection still yields a usable language.
    EXPECT_STREQ(LanguageForSelection(1), L"ru");
    for (const long long selection : {0LL, -1LL, 2LL}) {  // -1 is LB_ERR: nothing selected
        EXPECT_STREQ(LanguageForSelection(selection), L"en") << selection;
    }
}

TEST(WindowLanguage, EveryTextExistsInBothLanguages)
{
    for (const bool russian : {false, true}) {
        const WindowTexts& texts = TextsFor(russian ? L"ru" : L"en");
        // Reads the struct as an array of pointers, so a newly added text is covered without
        // touching this test. That holds only while every member of WindowTexts is a `const
        // wchar_t*`; a member of another type would spoil both the count and the reads.
        const auto* first = reinterpret_cast<const wchar_t* const*>(&texts);
        const size_t count = sizeof(WindowTexts) / sizeof(const wchar_t*);
        for (size_t index = 0; index < count; ++index) {
            // Fatal, because wcslen on the next line would crash on a null pointer.
            ASSERT_NE(first[index], nullptr) << "text " << index << (russian ? " (Russian)" : " (English)");
            EXPECT_GT(std::wcslen(first[index]), 0u) << "text " << index;
        }
    }
    // The loop would also pass if both languages returned the same table; these two lines tell
    // them apart and show that "RU" gets English.
    EXPECT_STREQ(TextsFor(L"ru").finishButton, L"Готово");
    EXPECT_STREQ(TextsFor(L"RU").finishButton, L"Finish");
}

TEST(ResultDelivery, RetriesUntilPostedAndGivesUpOnlyWhenTheWindowIsGone)
{
    struct Case {
        int failuresBeforeSuccess;
        int aliveChecksBeforeGone;  // -1: the window stays
        bool delivered;
        int posts;
    };
    const Case cases[] = {
        {0, -1, true, 1},   // the usual case: posted at once, no wait
        {3, -1, true, 4},   // a full queue drains; the result still arrives
        {100, 2, false, 3}, // the window went away: the worker stops trying
    };
    for (const Case& c : cases) {
        int posts = 0;
        int waits = 0;
        int aliveChecks = 0;
        // The callbacks post, ask whether the window lives, and wait. In the last row posts 1 and
        // 2 fail, the window is found alive and a wait follows each; post 3 fails, the third check
        // says gone, and the loop ends with 3 posts and 2 waits.
        const bool delivered = PostUntilDelivered(
            [&] { return ++posts > c.failuresBeforeSuccess; },
            [&] { return c.aliveChecksBeforeGone < 0 || aliveChecks++ < c.aliveChecksBeforeGone; }, [&] { ++waits; });
        EXPECT_EQ(delivered, c.delivered) << c.failuresBeforeSuccess;
        EXPECT_EQ(posts, c.posts) << c.failuresBeforeSuccess;
        // Waits fall only between two posts: none after a success, and none once the window is
        // gone, so the check has to come before the wait.
        EXPECT_EQ(waits, c.posts - 1) << c.failuresBeforeSuccess;
    }
}

}  // namespace
}  // namespace vidlark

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
    const Case cases[] = {
        {true, false, false, RGB(255, 0, 51), RGB(255, 72, 103), RGB(246, 247, 249)},
        {true, false, true, RGB(190, 0, 38), RGB(255, 72, 103), RGB(246, 247, 249)},
        {false, false, false, RGB(34, 39, 51), RGB(70, 80, 97), RGB(246, 247, 249)},
        {false, false, true, RGB(17, 20, 26), RGB(70, 80, 97), RGB(246, 247, 249)},
        {true, true, false, RGB(20, 23, 29), RGB(39, 45, 55), RGB(89, 98, 113)},
        {true, true, true, RGB(20, 23, 29), RGB(39, 45, 55), RGB(89, 98, 113)},
        {false, true, false, RGB(20, 23, 29), RGB(39, 45, 55), RGB(89, 98, 113)},
        {false, true, true, RGB(20, 23, 29), RGB(39, 45, 55), RGB(89, 98, 113)},
    };
    for (const Case& c : cases) {
        const ButtonColors colors = ColorsForButton(c.primary, c.disabled, c.pressed);
        SCOPED_TRACE(testing::Message() << "primary " << c.primary << " disabled " << c.disabled << " pressed " << c.pressed);
        EXPECT_EQ(colors.fill, c.fill);
        EXPECT_EQ(colors.border, c.border);
        EXPECT_EQ(colors.text, c.text);
    }
}

TEST(DarkTitleBar, TheOlderAttributeIsAskedOnlyWhenTheCurrentOneIsRefused)
{
    using Request = std::pair<DWORD, DWORD>;
    const DWORD background = RGB(16, 18, 22);
    const DWORD text = RGB(246, 247, 249);
    struct Case {
        std::map<DWORD, HRESULT> refused;  // attribute -> failure it returns
        std::vector<Request> requests;
    };
    const Case cases[] = {
        {{}, {{20, 1}, {35, background}, {36, text}}},
        {{{20, E_INVALIDARG}}, {{20, 1}, {19, 1}, {35, background}, {36, text}}},
        // Nothing understood (an older system, or Wine): every request is
        // made once and the window goes on.
        {{{20, E_INVALIDARG}, {19, E_INVALIDARG}, {35, E_INVALIDARG}, {36, E_INVALIDARG}},
         {{20, 1}, {19, 1}, {35, background}, {36, text}}},
    };
    for (const Case& c : cases) {
        std::vector<Request> requests;
        RequestDarkTitleBar([&](DWORD attribute, DWORD value) {
            requests.emplace_back(attribute, value);
            const auto refusal = c.refused.find(attribute);
            return refusal == c.refused.end() ? S_OK : refusal->second;
        });
        EXPECT_EQ(requests, c.requests) << c.refused.size() << " refused";
    }
}

TEST(ButtonLabel, ALabelLongerThan127CharactersIsCut)
{
    const HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_POPUP | BS_OWNERDRAW, 0, 0, 170, 40, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(button, nullptr) << "no window; is DISPLAY set for the tests?";
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Retry", L"Retry"},
        {std::wstring(127, L'ж'), std::wstring(127, L'ж')},
        {std::wstring(128, L'a'), std::wstring(127, L'a')},
        {std::wstring(127, L'b') + L"tail", std::wstring(127, L'b')},
    };
    for (const auto& [text, shown] : cases) {
        SetWindowTextW(button, text.c_str());
        EXPECT_EQ(ButtonLabel(button), shown) << text.size() << " characters";
    }
    DestroyWindow(button);
}

TEST(FontHeight, TenPointsRoundedToTheNearestPixel)
{
    const std::pair<int, int> cases[] = {{96, -13}, {120, -17}, {144, -20}, {192, -27}, {72, -10}};
    for (const auto& [pixelsPerInch, height] : cases) {
        EXPECT_EQ(FontHeightForDpi(pixelsPerInch), height) << pixelsPerInch << " pixels per inch";
    }
}

TEST(ProgressPercent, ReportsOutsideZeroToHundredArePinned)
{
    const std::pair<int, int> cases[] = {{-5, 0},     {0, 0},       {2, 2},        {100, 100},
                                         {250, 100},  {INT_MIN, 0}, {INT_MAX, 100}};
    for (const auto& [reported, shown] : cases) {
        EXPECT_EQ(ClampPercent(reported), shown) << reported;
    }
}

TEST(WindowLanguage, OnlyExactlyRuIsRussian)
{
    EXPECT_TRUE(IsRussian(L"ru"));
    for (const wchar_t* other : {L"RU", L"Ru", L"en", L"", L"rus", L"ru "}) {
        EXPECT_FALSE(IsRussian(other)) << other;
    }
    EXPECT_STREQ(LanguageForSelection(1), L"ru");
    for (const long long selection : {0LL, -1LL, 2LL}) {  // -1 is LB_ERR: nothing selected
        EXPECT_STREQ(LanguageForSelection(selection), L"en") << selection;
    }
}

TEST(WindowLanguage, EveryTextExistsInBothLanguages)
{
    for (const bool russian : {false, true}) {
        const WindowTexts& texts = TextsFor(russian ? L"ru" : L"en");
        const auto* first = reinterpret_cast<const wchar_t* const*>(&texts);
        const size_t count = sizeof(WindowTexts) / sizeof(const wchar_t*);
        for (size_t index = 0; index < count; ++index) {
            ASSERT_NE(first[index], nullptr) << "text " << index << (russian ? " (Russian)" : " (English)");
            EXPECT_GT(std::wcslen(first[index]), 0u) << "text " << index;
        }
    }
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
        const bool delivered = PostUntilDelivered(
            [&] { return ++posts > c.failuresBeforeSuccess; },
            [&] { return c.aliveChecksBeforeGone < 0 || aliveChecks++ < c.aliveChecksBeforeGone; }, [&] { ++waits; });
        EXPECT_EQ(delivered, c.delivered) << c.failuresBeforeSuccess;
        EXPECT_EQ(posts, c.posts) << c.failuresBeforeSuccess;
        EXPECT_EQ(waits, c.posts - 1) << c.failuresBeforeSuccess;
    }
}

}  // namespace
}  // namespace vidlark

#pragma once

#include <windows.h>

namespace vidlark {

// The window's palette.
inline constexpr COLORREF BackgroundColor = RGB(16, 18, 22);
inline constexpr COLORREF TextColor = RGB(246, 247, 249);
inline constexpr COLORREF PanelColor = RGB(26, 29, 36);
inline constexpr COLORREF SelectedItemColor = RGB(37, 44, 56);
inline constexpr COLORREF AccentColor = RGB(255, 0, 51);
inline constexpr COLORREF PrimaryPressedColor = RGB(190, 0, 38);
inline constexpr COLORREF PrimaryBorderColor = RGB(255, 72, 103);
inline constexpr COLORREF SecondaryColor = RGB(34, 39, 51);
inline constexpr COLORREF SecondaryPressedColor = RGB(17, 20, 26);
inline constexpr COLORREF SecondaryBorderColor = RGB(70, 80, 97);
inline constexpr COLORREF DisabledColor = RGB(20, 23, 29);
inline constexpr COLORREF DisabledBorderColor = RGB(39, 45, 55);
inline constexpr COLORREF DisabledTextColor = RGB(89, 98, 113);
// Keyboard focus on the owner-drawn controls: a ring in the text colour,
// inside the border where no label reaches; sizes at 96 DPI.
inline constexpr COLORREF FocusRingColor = TextColor;
inline constexpr int FocusRingWidth = 2;
inline constexpr int FocusRingInset = 3;

struct ButtonColors {
    COLORREF fill;
    COLORREF border;
    COLORREF text;
};

// A disabled button looks disabled whether it is pressed or not.
ButtonColors ColorsForButton(bool primary, bool disabled, bool pressed);

// The font's character height (negative, as CreateFontW takes it) for 10
// points at `pixelsPerInch`, rounded to the nearest pixel.
int FontHeightForDpi(int pixelsPerInch);

// Progress reports are meant to be 0..100; anything outside is pinned.
int ClampPercent(int percent);

}  // namespace vidlark

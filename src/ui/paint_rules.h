#pragma once

#include <windows.h>

namespace vidlark {

// The colours Windows' theme defines for ordinary windows, as a
// high-contrast theme sets them.
struct SystemColors {
    COLORREF window;
    COLORREF windowText;
    COLORREF highlight;
    COLORREF highlightText;
    COLORREF buttonFace;
    COLORREF buttonText;
    COLORREF grayText;
};

// Whether the user asked for high contrast, with the theme's colours.
struct ColorScheme {
    bool highContrast = false;
    SystemColors system{};
};

// Every colour the window paints with.
struct Palette {
    COLORREF background;     // the window, and its title bar in the dark look
    COLORREF text;           // texts on the window and on unselected list items
    COLORREF panel;          // the list and its unselected items
    COLORREF selectedItem;   // the selected list item
    COLORREF selectedText;   // its text
    COLORREF selectionMark;  // the bar beside the selected item's text
    COLORREF progress;
    COLORREF progressTrack;
    COLORREF primary;
    COLORREF primaryPressed;
    COLORREF primaryBorder;
    COLORREF secondary;
    COLORREF secondaryPressed;
    COLORREF secondaryBorder;
    COLORREF buttonText;
    COLORREF pressedText;
    COLORREF disabled;
    COLORREF disabledBorder;
    COLORREF disabledText;
    COLORREF focusRing;
};

// The window's own dark look with its red accent. In the header, and
// constant, so that the tests compare what is painted with these very values.
constexpr Palette DarkPalette()
{
    constexpr COLORREF text = RGB(246, 247, 249);
    // The brightest red is kept where no text lies on it: under light text it
    // reads at 3.7:1 only, so the button takes a deeper red (4.8:1).
    constexpr COLORREF accent = RGB(255, 0, 51);
    return {
        .background = RGB(16, 18, 22),
        .text = text,
        .panel = RGB(26, 29, 36),
        .selectedItem = RGB(37, 44, 56),
        .selectedText = text,
        .selectionMark = accent,
        .progress = accent,
        .progressTrack = RGB(37, 44, 56),
        .primary = RGB(220, 0, 44),
        .primaryPressed = RGB(190, 0, 38),
        .primaryBorder = RGB(255, 72, 103),
        .secondary = RGB(34, 39, 51),
        .secondaryPressed = RGB(17, 20, 26),
        .secondaryBorder = RGB(125, 137, 158),
        .buttonText = text,
        .pressedText = text,
        .disabled = RGB(20, 23, 29),
        .disabledBorder = RGB(39, 45, 55),
        .disabledText = RGB(89, 98, 113),
        .focusRing = text,
    };
}

// The dark look, or in high contrast the theme's own colours: the user's
// choice of colours wins over the window's.
Palette PaletteFor(const ColorScheme& scheme);

// The contrast ratio of two colours as WCAG 2.1 defines it: from 1 (equal
// luminance) to 21 (black on white).
double ContrastRatio(COLORREF first, COLORREF second);

// Focus ring on the owner-drawn controls, inside the border where no label
// reaches, and around the system's controls, just outside their edge; sizes
// at 96 DPI.
inline constexpr int FocusRingWidth = 2;
inline constexpr int FocusRingInset = 3;
inline constexpr int FocusRingOutset = 4;

struct ButtonColors {
    COLORREF fill;
    COLORREF border;
    COLORREF text;
};

// A disabled button looks disabled whether it is pressed or not.
ButtonColors ColorsForButton(const Palette& palette, bool primary, bool disabled, bool pressed);

// The font's character height (negative, as CreateFontW takes it) for 10
// points at `pixelsPerInch`, rounded to the nearest pixel.
int FontHeightForDpi(int pixelsPerInch);

// Progress reports are meant to be 0..100; anything outside is pinned.
int ClampPercent(int percent);

}  // namespace vidlark

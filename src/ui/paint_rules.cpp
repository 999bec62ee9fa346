/*
 * Holds the decisions behind the painting, apart from the drawing itself: which palette applies,
 * which of its colours a button takes, how high the font is and how far the progress bar may go.
 * It also measures the contrast between two colours. The functions keep no state, so the same
 * input gives the same result.
 */
#include "ui/paint_rules.h"

#include <algorithm>
#include <cmath>

namespace vidlark {
namespace {

// Undoes the sRGB curve to get linear light from 0 to 1. Channels up to 10 take the straight part
// (10 / 255 is about 0.039), those from 11 the power curve.
double ChannelLuminance(BYTE channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so white gives 1 and black 0; green counts most, as the eye is most
// sensitive to it.
double RelativeLuminance(COLORREF color)
{
    return 0.2126 * ChannelLuminance(GetRValue(color)) + 0.7152 * ChannelLuminance(GetGValue(color)) +
           0.0722 * ChannelLuminance(GetBValue(color));
}

}  // namespace

Palette PaletteFor(const ColorScheme& scheme)
{
    if (!scheme.highContrast) {
        return DarkPalette();
    }
    const SystemColors& system = scheme.system;
    // Both buttons look alike: an accent of our own would override the
    // colours the user chose to be able to read.
    return {
        .background = system.window,
        .text = system.windowText,
        .panel = system.window,
        .selectedItem = system.highlight,
        .selectedText = system.highlightText,
        .selectionMark = system.highlightText,
        .progress = system.highlight,
        .progressTrack = system.window,
        .primary = system.buttonFace,
        .primaryPressed = system.highlight,
        .primaryBorder = system.buttonText,
        .secondary = system.buttonFace,
        .secondaryPressed = system.highlight,
        .secondaryBorder = system.buttonText,
        .buttonText = system.buttonText,
        .pressedText = system.highlightText,
        .disabled = system.buttonFace,
        .disabledBorder = system.grayText,
        .disabledText = system.grayText,
        .focusRing = system.windowText,
    };
}

double ContrastRatio(COLORREF first, COLORREF second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 also
    // keeps the divisor above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

ButtonColors ColorsForButton(const Palette& palette, bool primary, bool disabled, bool pressed)
{
    // Tested first, so that disabled wins over both primary and pressed.
    if (disabled) {
        return {palette.disabled, palette.disabledBorder, palette.disabledText};
    }
    if (primary) {
        return {pressed ? palette.primaryPressed : palette.primary, palette.primaryBorder,
                pressed ? palette.pressedText : palette.buttonText};
    }
    return {pressed ? palette.secondaryPressed : palette.secondary, palette.secondaryBorder,
            pressed ? palette.pressedText : palette.buttonText};
}

int FontHeightForDpi(int pixelsPerInch)
{
    // A point is 1/72 inch: 96 pixels per inch gives 13.33, so -13, and 144 gives -20.
    return -MulDiv(10, pixelsPerInch, 72);
}

int ClampPercent(int percent)
{
    return std::clamp(percent, 0, 100);
}

}  // namespace vidlark

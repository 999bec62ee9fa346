#include "ui/paint_rules.h"

#include <algorithm>
#include <cmath>

namespace vidlark {
namespace {

double ChannelLuminance(BYTE channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(COLORREF color)
{
    return 0.2126 * ChannelLuminance(GetRValue(color)) + 0.7152 * ChannelLuminance(GetGValue(color)) +
           0.0722 * ChannelLuminance(GetBValue(color));
}

}  // namespace

Palette DarkPalette()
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
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

ButtonColors ColorsForButton(const Palette& palette, bool primary, bool disabled, bool pressed)
{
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
    return -MulDiv(10, pixelsPerInch, 72);
}

int ClampPercent(int percent)
{
    return std::clamp(percent, 0, 100);
}

}  // namespace vidlark

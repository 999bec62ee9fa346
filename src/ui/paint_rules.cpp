#include "ui/paint_rules.h"

#include <algorithm>

namespace vidlark {

ButtonColors ColorsForButton(bool primary, bool disabled, bool pressed)
{
    if (disabled) {
        return {DisabledColor, DisabledBorderColor, DisabledTextColor};
    }
    if (primary) {
        return {pressed ? PrimaryPressedColor : AccentColor, PrimaryBorderColor, TextColor};
    }
    return {pressed ? SecondaryPressedColor : SecondaryColor, SecondaryBorderColor, TextColor};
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

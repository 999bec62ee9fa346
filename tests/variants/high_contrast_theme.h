#pragma once

#include "ui/paint_rules.h"

namespace vidlark {

// The colours of Windows' high-contrast black theme: what the high-contrast
// test build reports, and what the pictures of its window are checked for.
inline constexpr SystemColors HighContrastBlackTheme{
    .window = RGB(0, 0, 0),
    .windowText = RGB(255, 255, 255),
    .highlight = RGB(26, 235, 255),
    .highlightText = RGB(0, 0, 0),
    .buttonFace = RGB(0, 0, 0),
    .buttonText = RGB(255, 255, 255),
    .grayText = RGB(63, 242, 63),
};

}  // namespace vidlark

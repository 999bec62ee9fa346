#include "ui/color_scheme.h"

namespace vidlark {

// High contrast on, in the colours of Windows' high-contrast black theme:
// linked into a test build in place of the reading of the system's setting,
// which Wine always reports off.
ColorScheme ReadColorScheme()
{
    return {
        .highContrast = true,
        .system =
            {
                .window = RGB(0, 0, 0),
                .windowText = RGB(255, 255, 255),
                .highlight = RGB(26, 235, 255),
                .highlightText = RGB(0, 0, 0),
                .buttonFace = RGB(0, 0, 0),
                .buttonText = RGB(255, 255, 255),
                .grayText = RGB(63, 242, 63),
            },
    };
}

}  // namespace vidlark

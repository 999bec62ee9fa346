/*
 * Asks Windows whether high contrast is on and reads the theme's colours as they are at that
 * moment. The colours are filled in either way, but PaletteFor uses them only in high contrast.
 */
#include "ui/color_scheme.h"

namespace vidlark {

ColorScheme ReadColorScheme()
{
    HIGHCONTRASTW setting{};
    // Windows needs the structure's size set before the call; a failed call counts as high
    // contrast off.
    setting.cbSize = sizeof(setting);
    const bool highContrast = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(setting), &setting, 0) &&
                              (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
    return {
        .highContrast = highContrast,
        .system =
            {
                .window = GetSysColor(COLOR_WINDOW),
                .windowText = GetSysColor(COLOR_WINDOWTEXT),
                .highlight = GetSysColor(COLOR_HIGHLIGHT),
                .highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT),
                .buttonFace = GetSysColor(COLOR_BTNFACE),
                .buttonText = GetSysColor(COLOR_BTNTEXT),
                .grayText = GetSysColor(COLOR_GRAYTEXT),
            },
    };
}

}  // namespace vidlark

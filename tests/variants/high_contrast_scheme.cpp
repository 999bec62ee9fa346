#include "ui/color_scheme.h"
#include "high_contrast_theme.h"

namespace vidlark {

// High contrast on, in the colours of Windows' high-contrast black theme:
// linked into a test build in place of the reading of the system's setting,
// which Wine always reports off.
ColorScheme ReadColorScheme()
{
    return {.highContrast = true, .system = HighContrastBlackTheme};
}

}  // namespace vidlark

#pragma once

#include "ui/paint_rules.h"

namespace vidlark {

// Whether Windows' high-contrast mode is on, with the colours its theme
// defines. Alone in its file: a test build links a stand-in for it, since
// some systems (Wine among them) never turn high contrast on.
ColorScheme ReadColorScheme();

}  // namespace vidlark

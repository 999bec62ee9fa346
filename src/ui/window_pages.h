#pragma once

#include "ui/ui_state.h"

#include <string>

namespace vidlark {

// The wizard's pages. All of them change controls of the one window; none
// is a window of its own, and there is no way back to an earlier page.

// Creates the language page's controls (while the window handles WM_CREATE).
void CreateLanguagePage(UiState& state);

// The window's outer size on the language page, at 96 DPI.
inline constexpr SIZE LanguageWindowSize{420, 238};

// Reads the list's selection into options.language and relabels the page.
void ApplyLanguage(UiState& state);

// Turns the language page into the options page. Throws what
// ResolveInstallDirectory throws (a drive root given with --dir, for one).
void ShowOptionsPage(UiState& state);

// Turns the options page into the progress page of a run that starts now.
void EnterProgressPage(UiState& state);

// A run ended: a failure shows its message with "Retry" and "Close"; a
// success shows the finish page (or, after an uninstall, "Done." only).
void ShowFailedRun(UiState& state, const std::wstring& message);
void ShowSucceededRun(UiState& state);

// Turns the progress page into the finish page after a successful install
// or repair. Throws what ResolveInstallDirectory throws.
void ShowFinishPage(UiState& state);

// The window moved to a monitor of another DPI: a font for that DPI (the old
// one deleted), the window at the suggested place, and the page laid out
// again.
void ChangeDpi(UiState& state, int dpi, const RECT& suggested);

}  // namespace vidlark

#pragma once

#include "ui/ui_state.h"

#include <string>

namespace vidlark {

// The wizard's pages. All of them change controls of the one window; none
// is a window of its own. The one way back is from a failed run to the
// options page.

// The payload's folder of the browser extension, which the finish page shows
// and opens.
inline constexpr const wchar_t* ExtensionFolderName = L"extension";

// Creates the language page's controls (while the window handles WM_CREATE).
void CreateLanguagePage(UiState& state);

// The window's outer size on the language page, at 96 DPI.
inline constexpr SIZE LanguageWindowSize{420, 238};

// Reads the list's selection into options.language and relabels the page.
void ApplyLanguage(UiState& state);

// Turns the language page into the options page. Throws what
// ResolveInstallDirectory throws (a drive root given with --dir, for one).
void ShowOptionsPage(UiState& state);

// Shows the options page again, after a failed run: the folder box and the
// check boxes as the user left them, the progress page's controls hidden.
void ArrangeOptionsPage(UiState& state);

// Keeps the options page with `sentence` under the folder box and the focus
// in the box, whose text stays as it was typed.
void ShowFolderRefusal(UiState& state, const std::wstring& sentence);

// Turns the options page into the progress page of a run that starts now.
void EnterProgressPage(UiState& state);

// A run ended: a failure shows its message with "Retry" and "Close"; a
// success shows the finish page (or, after an uninstall, "Done." only).
void ShowFailedRun(UiState& state, const std::wstring& message);
void ShowSucceededRun(UiState& state);

// Turns the progress page into the finish page after a successful install
// or repair into state.installFolder.
void ShowFinishPage(UiState& state);

// The window moved to a monitor of another DPI: a font for that DPI (the old
// one deleted), the window at the suggested place, and the page laid out
// again.
void ChangeDpi(UiState& state, int dpi, const RECT& suggested);

}  // namespace vidlark

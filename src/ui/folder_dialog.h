#pragma once

#include "ui/ui_state.h"

#include <functional>
#include <string>

namespace vidlark {

// The folder the folder dialog opens at for the text in the folder box: the
// folder itself, or its nearest parent that `isFolder` finds; empty (the
// dialog's own start) for a text that is not a full path or whose every
// parent is missing, a drive that does not exist among them.
std::wstring DialogStartFolder(const std::wstring& boxText, const std::function<bool(const std::wstring&)>& isFolder);

// The "Browse..." dialog: opens at the folder in the box and puts the chosen
// folder into it, as the dialog gives it. A cancel changes nothing.
void BrowseForFolder(UiState& state);

}  // namespace vidlark

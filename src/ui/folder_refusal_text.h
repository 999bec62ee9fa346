#pragma once

#include "install/folder_check.h"

#include <string>

namespace vidlark {

// The sentence the options page shows under the folder box for a refused
// folder, in the page's language, naming the part at fault.
std::wstring RefusalSentence(const FolderRefusal& refusal, const std::wstring& language);

}  // namespace vidlark

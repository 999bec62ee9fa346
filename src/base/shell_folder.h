#pragma once

#include <string>

namespace vidlark {

// The shell folder of a CSIDL; throws "Could not locate the Windows user directory."
std::wstring GetShellFolderPath(int csidl);

}  // namespace vidlark

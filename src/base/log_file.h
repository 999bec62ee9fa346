#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <string>

namespace vidlark {

// The folder of both logs, with a trailing backslash: the user's temporary
// folder, or the user's local application data folder when TEMP and TMP name
// a folder that is not there. Empty when neither can be found.
std::wstring LogFolderPath();

// Opens a log file for writing, creating it when it is missing, without ever
// writing through a link at its name: a symbolic link or junction (on
// Windows the name itself, under Wine the file it leads to), a second name of
// another file (a hard link), a dangling link and a folder all give no
// handle. `access` must allow reading attributes.
UniqueFileHandle OpenLogFile(const std::wstring& path, DWORD access, DWORD shareMode);

}  // namespace vidlark

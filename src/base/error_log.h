#pragma once

#include <string>

namespace vidlark {

// Replaces "Vidlark-bootstrapper-error.log" in the log folder (LogFolderPath)
// with a UTF-16LE byte order mark and the message; a link at that name is
// left alone. Never fails visibly.
void WriteErrorLog(const std::wstring& message);

}  // namespace vidlark

#pragma once

#include <string>

namespace vidlark {

// Full path of the running executable.
std::wstring GetSetupPath();

// The user's temporary folder as GetTempPathW gives it (with its trailing
// backslash); throws with `context` when it cannot be determined.
std::wstring GetTempFolderPath(const std::wstring& context);

// "<temp>\VidlarkSetup-<pid>", created if needed (only the last element). A
// file or a folder link of that name is refused, and left as it is.
std::wstring CreateTempSetupFolder();

// Replaces "Vidlark-bootstrapper-error.log" in the log folder (LogFolderPath)
// with a UTF-16LE byte order mark and the message; a link at that name is
// left alone. Never fails visibly.
void WriteErrorLog(const std::wstring& message);

}  // namespace vidlark

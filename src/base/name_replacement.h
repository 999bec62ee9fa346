#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <string>

namespace vidlark {

// Whether the open file or folder is the entry that `path` names in its
// folder, judged by the final path of each: a link to a file reads as a plain
// file under Wine and is opened through, and then resolves to the name it
// leads to. Another name of the same file (a hard link) is still the entry
// itself; a caller that must not share the file counts its links.
bool IsTheNamedEntry(HANDLE opened, const std::wstring& path);

// Takes the name `path` out of its folder and never what a link at it leads
// to: a second name of a file (a hard link) goes and the file keeps its other
// names; a link to a file goes, and the file it leads to stays as it was. A
// read-only file goes too. True when nothing of that name is left (or never
// was); false with the system's error otherwise (a file held open without
// delete sharing, a running program's image, a folder).
bool RemoveFileName(const std::wstring& path);

// RemoveFileName, throwing std::filesystem::filesystem_error "remove" with the
// path and the system's error when the name stays.
void RemoveFileNameOrThrow(const std::wstring& path);

// Clears the read-only flag of the file at `path`, which Windows keeps from
// being renamed over, when the name is that file's own: the flag of a file
// that a link at the name leads to is not ours to change. Failures are left
// to the rename that follows to report.
void ClearReadOnlyOfOwnName(const std::wstring& path);

// An empty file at `path` opened for `access`, never through a link nor
// into another name's data: the file there is emptied in place only when it
// is the name's own and has no other name (checked on the open handle);
// otherwise whatever had the name loses it (RemoveFileName) and a new file
// takes it. A folder of that name stays and gives no handle, as does a file
// held open without write sharing; the system's error tells why. A run
// stopped in between leaves the name missing or the file part-written, never
// half a file of someone else's.
UniqueFileHandle CreateFileAfresh(const std::wstring& path, DWORD access, DWORD shareMode);

}  // namespace vidlark

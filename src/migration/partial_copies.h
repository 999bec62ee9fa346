#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vidlark {

// The copies a merge makes before they take their final names. A copy in
// progress never carries the final name: a run killed halfway would leave a
// truncated file that every later run keeps as the application's own copy.
// Nor does it lie beside its target under a name a user could have given a
// file of their own: it is made in a work folder that the run creates inside
// the application's data folder (one volume, so the rename into place is one
// step), and nothing outside such a folder is ever taken for a leftover.
struct PartialCopies {
    std::wstring applicationFolder;
    std::wstring workFolder;  // made with the first copy
    unsigned made = 0;
};

// A run killed while copying leaves its work folder: removed here once that
// run's process is gone (one still running may be a setup run copying now),
// and only while it holds nothing but copies in progress.
void RemoveEndedRunsWorkFolders(const std::wstring& applicationFolder);

// A new path for one copy in progress; the first call creates this run's
// work folder.
std::wstring NextPartialCopyPath(PartialCopies& copies);

// Deletes one copy in progress, read-only when its source was.
void RemovePartialCopy(const std::wstring& partial);

// Removes this run's work folder and whatever a failure left in it.
void RemovePartialCopies(const PartialCopies& copies);

// The process id that a work folder's name carries (".vidlark-migration-"
// and the decimal id), or nothing for any other name.
std::optional<DWORD> WorkFolderProcess(std::wstring_view name);

// Whether a name is one this code gives a copy in progress ("7.partial").
bool IsPartialCopyName(std::wstring_view name);

}  // namespace vidlark

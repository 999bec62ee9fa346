#pragma once

#include "base/options.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vidlark {

// Why a folder typed into the wizard cannot be installed into. The wizard
// asks before a run starts, so that the user corrects the folder on the page
// instead of reading a system error after a failed run.
enum class FolderFault {
    Blank,                // nothing but blanks
    ForbiddenCharacters,  // a name holds a character Windows refuses in names
    ReservedName,         // a name Windows keeps for a device ("CON", "nul.txt", "COM1")
    NotFullPath,          // relative, drive-relative or rooted without a drive
    DriveRoot,            // the root of a drive or share
    TooLong,              // the longest file of the installation would pass MAX_PATH
    NoSuchDrive,          // the drive letter names no drive of this machine
    UnreachableShare,     // the network share cannot be reached
    FileInTheWay,         // the folder, or a folder above it, is a file
    ForeignFile,          // a file of the payload's names that no installation of ours owns
    NotEnoughSpace,       // the folder's volume has less free space than the install needs
};

struct FolderRefusal {
    FolderFault fault = FolderFault::Blank;
    // The part at fault, as the user should see it: the typed text, a name,
    // a drive, a path, or a file of the installation (empty when blank).
    std::wstring subject;
    // For TooLong: the most characters the folder's full path may have.
    std::size_t limit = 0;
    // What was found, for the setup log (English, technical).
    std::wstring detail;
    // For NotEnoughSpace: what the install needs and what is free, in bytes.
    uint64_t neededBytes = 0;
    uint64_t freeBytes = 0;
};

// The rules that need nothing but the text: blanks, forbidden characters, a
// path that is not full, a drive root, and a length that leaves no room for
// the longest of the installation's files (`longestOwnedFile` characters).
std::optional<FolderRefusal> RefuseFolderText(const std::wstring& typed, std::size_t longestOwnedFile);

// The checks of where the folder is, which no other run can change while
// this one waits for its turn: the text rules, the drive or share, and a file
// where a folder must be.
std::optional<FolderRefusal> CheckFolderPlace(const std::wstring& typed);

// Every check an install into `typed` would fail on, made before anything
// changes: the text rules, then the drive, the files in the way and the
// files of the payload's names that no installation of ours owns, and the
// free space of the folder's volume (FindSpaceShortfall). A check
// that cannot be made (an unreadable manifest, a damaged payload) refuses
// nothing: the run then reports it with its own message.
std::optional<FolderRefusal> CheckInstallFolder(const std::wstring& typed);

// The folder an install run of `options` takes, as the user gave it: --dir
// as typed, else the one the run chooses (the recorded or the default
// folder). Empty for the runs whose folder is not checked before they start:
// a repair or an uninstall works on the installation that is there, as the
// options page keeps it, and the test modes install nothing.
std::wstring FolderToCheck(const Options& options);

}  // namespace vidlark

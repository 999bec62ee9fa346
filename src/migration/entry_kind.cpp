#include "migration/entry_kind.h"

namespace vidlark {

MigrationEntryKind ClassifyMigrationEntry(DWORD attributes, DWORD reparseTag)
{
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return folder ? MigrationEntryKind::Folder : MigrationEntryKind::RegularFile;
    }
    if (reparseTag == IO_REPARSE_TAG_SYMLINK) {
        return MigrationEntryKind::SymbolicLink;
    }
    // A junction, and a link whose kind the system does not tell (tag 0: how
    // Wine reports every folder link), may lead anywhere: never entered or
    // copied through. A folder with any other tag is not entered either.
    if (folder || reparseTag == IO_REPARSE_TAG_MOUNT_POINT || reparseTag == 0) {
        return MigrationEntryKind::OtherLink;
    }
    // Files that keep their data behind a reparse point (compressed,
    // deduplicated, cloud placeholders) read as ordinary files.
    return MigrationEntryKind::RegularFile;
}

}  // namespace vidlark

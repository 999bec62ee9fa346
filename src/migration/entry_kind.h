#pragma once

#include <windows.h>

namespace vidlark {

// What the migration's walk does with one entry of the legacy data folder.
enum class MigrationEntryKind {
    RegularFile,   // copied unless the application has its own
    Folder,        // walked into
    SymbolicLink,  // refused: ends the migration
    OtherLink,     // passed over with everything below it, never read through
};

// The decision from an entry's attributes and its reparse tag (meaningful
// only with FILE_ATTRIBUTE_REPARSE_POINT). Kept apart from the walk because
// this Wine reports every tag as 0, so the tags can only be tried here.
MigrationEntryKind ClassifyMigrationEntry(DWORD attributes, DWORD reparseTag);

}  // namespace vidlark

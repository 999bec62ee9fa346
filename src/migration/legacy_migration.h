#pragma once

#include "migration/entry_kind.h"

#include <string>
#include <vector>

namespace vidlark {

// A legacy file or folder that the merge could not carry over and left where
// it is (the legacy folder always stays after a merge).
struct LeftLegacyEntry {
    std::wstring relativePath;  // below the legacy data folder
    std::wstring reason;
};

// Carries the legacy product's roaming data over to the application's data
// folder: a move when the latter is missing, else a merge that never
// overwrites and never deletes. What the merge leaves behind is named in the
// setup log.
void MigrateLegacyData();

// The same between two given folders; returns what the merge left behind.
// `classify` decides each entry of the merge from its attributes and reparse
// tag; tests put another decision in to play the link kinds that Wine cannot
// make.
using MigrationEntryClassifier = MigrationEntryKind (*)(DWORD attributes, DWORD reparseTag);
std::vector<LeftLegacyEntry> MigrateDataFolder(const std::wstring& legacyFolder, const std::wstring& applicationFolder,
                                               MigrationEntryClassifier classify = ClassifyMigrationEntry);

}  // namespace vidlark

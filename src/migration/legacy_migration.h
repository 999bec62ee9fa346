#pragma once

#include "migration/entry_kind.h"

#include <string>

namespace vidlark {

// Carries the legacy product's roaming data over to the application's data
// folder: a move when the latter is missing, else a merge that never
// overwrites and never deletes.
void MigrateLegacyData();

// The same between two given folders. `classify` decides each entry of the
// merge from its attributes and reparse tag; tests put another decision in
// to play the link kinds that Wine cannot make.
using MigrationEntryClassifier = MigrationEntryKind (*)(DWORD attributes, DWORD reparseTag);
void MigrateDataFolder(const std::wstring& legacyFolder, const std::wstring& applicationFolder,
                       MigrationEntryClassifier classify = ClassifyMigrationEntry);

}  // namespace vidlark

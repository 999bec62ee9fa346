#pragma once

namespace vidlark {

// Carries the legacy product's roaming data over to the application's data
// folder: a move when the latter is missing, else a merge that never
// overwrites and never deletes.
void MigrateLegacyData();

}  // namespace vidlark

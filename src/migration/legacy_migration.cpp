#include "migration/legacy_migration.h"

namespace vidlark {

void MigrateLegacyData()
{
    // PENDING: move or merge.
}

}  // namespace vidlark

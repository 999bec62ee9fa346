#pragma once

#include <string>

namespace vidlark {

// Ends every running copy of the current or the legacy application whose
// executable lies directly in `folder`, waiting up to 10 s for each.
void StopRunningApplications(const std::wstring& folder);

}  // namespace vidlark

#include "install/process_stop.h"

namespace vidlark {

void StopRunningApplications(const std::wstring&)
{
    // PENDING: snapshot walk, match, terminate.
}

}  // namespace vidlark

#include "prereq/desktop_runtime.h"

namespace vidlark {

void EnsureDesktopRuntime(const Options&, const std::wstring&, const ProgressCallback&)
{
    // PENDING: detection, download, verification and installation.
}

}  // namespace vidlark

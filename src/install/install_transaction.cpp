#include "install/install_transaction.h"

#include "bootstrap/errors.h"

namespace vidlark {

void RunInstallTransaction(const Options&, const std::wstring&, const ProgressCallback&)
{
    // PENDING: the install, repair and uninstall flows. Say so rather than
    // report a job that did nothing.
    throw BootstrapException(L"Installing, repairing and uninstalling are not available in this build.");
}

}  // namespace vidlark

#pragma once

#include <windows.h>

namespace vidlark {

// Deployment tools run installers as LocalSystem unless told otherwise. A
// per-user installation made there lands in the system's own profile,
// registers for nobody and would still report success, so that account is
// refused: BootstrapException "Vidlark installs for one user. Run this setup
// as that user, not as the system account." when `tokenUser` is LocalSystem.
void RefuseSystemAccount(PSID tokenUser);

// The same for the user of this process's token. A token that cannot be read
// proves nothing and is let through.
void RefuseRunningAsSystemAccount();

}  // namespace vidlark

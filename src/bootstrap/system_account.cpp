/*
 * Stops setup when the process token belongs to LocalSystem, by handing the SID read from that
 * token to a check that throws.
 */
#include "bootstrap/system_account.h"

#include "base/errors.h"
#include "bootstrap/token_user.h"

#include <vector>

namespace vidlark {

void RefuseSystemAccount(PSID tokenUser)
{
    // A null pointer holds no SID to compare and is let through.
    if (tokenUser && IsWellKnownSid(tokenUser, WinLocalSystemSid)) {
        throw BootstrapException(
            L"Vidlark installs for one user. Run this setup as that user, not as the system account.");
    }
}

void RefuseRunningAsSystemAccount()
{
    std::vector<BYTE> user = ReadProcessTokenUser();
    if (!user.empty()) {
        RefuseSystemAccount(user.data());
    }
}

}  // namespace vidlark

#include "bootstrap/system_account.h"

#include "base/errors.h"
#include "base/unique_handle.h"

#include <vector>

namespace vidlark {

void RefuseSystemAccount(PSID tokenUser)
{
    if (tokenUser && IsWellKnownSid(tokenUser, WinLocalSystemSid)) {
        throw BootstrapException(
            L"Vidlark installs for one user. Run this setup as that user, not as the system account.");
    }
}

void RefuseRunningAsSystemAccount()
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) {
        return;
    }
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, /* TokenInformation */ nullptr, 0, &size);
    if (size == 0) {
        return;
    }
    // DWORD-aligned, as the SID inside the record needs.
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) {
        return;
    }
    RefuseSystemAccount(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

}  // namespace vidlark

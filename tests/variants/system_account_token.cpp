#include "bootstrap/token_user.h"

namespace vidlark {

// The system account as the token's user: linked into a test build in place
// of the reading of the token, since Wine runs a system service as the
// logged-on user.
std::vector<BYTE> ReadProcessTokenUser()
{
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    if (!CreateWellKnownSid(WinLocalSystemSid, /* DomainSid */ nullptr, sid.data(), &size)) {
        return {};
    }
    sid.resize(size);
    return sid;
}

}  // namespace vidlark

/*
 * Fetches the process token's user record in two calls, size first, and returns a copy of the SID
 * in it; a failed step returns an empty vector.
 */
#include "bootstrap/token_user.h"

#include "base/unique_handle.h"

namespace vidlark {

std::vector<BYTE> ReadProcessTokenUser()
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) {
        return {};
    }
    DWORD size = 0;
    // Expected to fail: without a buffer it only reports the needed size.
    GetTokenInformation(token.Get(), TokenUser, /* TokenInformation */ nullptr, 0, &size);
    if (size == 0) {
        return {};
    }
    // DWORD-aligned, as the SID inside the record needs.
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(user)) {
        return {};
    }
    // The SID lies inside buffer, which is gone after the return, so its bytes are copied.
    const BYTE* first = static_cast<const BYTE*>(user);
    return std::vector<BYTE>(first, first + GetLengthSid(user));
}

}  // namespace vidlark

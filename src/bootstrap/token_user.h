#pragma once

#include <windows.h>

#include <vector>

namespace vidlark {

// The user of this process's token, as the bytes of its SID; empty when the
// token cannot be read. Alone in its file, so that a test build can put
// another account in its place (Wine runs even a system service as the
// logged-on user).
std::vector<BYTE> ReadProcessTokenUser();

}  // namespace vidlark

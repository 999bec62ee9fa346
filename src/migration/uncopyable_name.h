#pragma once

#include <string>
#include <string_view>

namespace vidlark {

// Why a file or folder of this name can never be carried over into the
// application's data folder, or empty when it can. Such names reach the
// legacy data through tools that bypass the Win32 name rules: a trailing dot
// or space is stripped from every ordinary path (the source cannot even be
// opened), a device name ("aux.txt") opens the device, and ":" or a
// character Windows forbids in names makes no file at all.
std::wstring UncopyableNameReason(std::wstring_view name);

}  // namespace vidlark

#pragma once

#include "base/unique_handle.h"

#include <string>

namespace vidlark {

// Opens the file for reading and shares it for reading only, so that while
// the handle lives nobody can write, rename or delete it, yet it can still be
// hashed, checked and started. Throws when the file cannot be held.
UniqueFileHandle HoldFileAgainstChanges(const std::wstring& filePath);

}  // namespace vidlark

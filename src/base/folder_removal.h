#pragma once

#include <string>

namespace vidlark {

// Removes a folder with everything in it, as far as it can, without ever
// following a link: a link inside the tree is removed itself (the way Windows
// removes junctions and folder links), never what it points at, and so is
// a link to a file (RemoveFileName). Read-only files go too. Failures are passed over; returns false when anything stayed.
bool RemoveFolderTree(const std::wstring& folder);

}  // namespace vidlark

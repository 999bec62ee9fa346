#pragma once

#include "base/product_identity.h"

#include <string>

namespace vidlark {

// An install writes its marker beside itself and renames it into place; one
// stopped in between leaves the partial copy and no marker. Completes what
// it was doing: a whole partial copy of this product's marker becomes the
// marker, so that an uninstall, or the next install, finds the installation
// the run was making. A torn copy with no files manifest beside it is the
// only thing that run wrote, and goes. Anything else stays as it is.
void FinishInterruptedMarker(const std::wstring& installFolder, const ProductIdentity& product);

}  // namespace vidlark

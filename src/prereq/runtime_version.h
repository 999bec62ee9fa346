#pragma once

#include "base/product_facts.h"

#include <string>

namespace vidlark {

// True for "major.minor.patch" with the major and minor of RequiredRuntimeVersion
// and at least its patch. Anything after the patch number (a fourth component,
// a pre-release suffix, a blank) makes the text unacceptable.
bool IsSupportedRuntimeVersion(const std::wstring& version);

}  // namespace vidlark

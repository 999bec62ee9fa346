#pragma once

#include <string>

namespace vidlark {

// The oldest .NET Desktop Runtime the application runs on. The installer
// verification builds the expected product name and version from it too.
inline constexpr wchar_t RequiredRuntimeVersion[] = L"10.0.12";

// True for "major.minor.patch" with the required major and minor and at least
// the required patch. Anything after the patch number (a fourth component, a
// pre-release suffix, a blank) makes the text unacceptable.
bool IsSupportedRuntimeVersion(const std::wstring& version);

}  // namespace vidlark

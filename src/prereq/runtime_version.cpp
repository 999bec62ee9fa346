#include "prereq/runtime_version.h"

#include <cwchar>

namespace vidlark {

bool IsSupportedRuntimeVersion(const std::wstring& version)
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    // Only a conversion count of exactly three proves that nothing follows the
    // patch number. "%lc" is one wide character in every C runtime, where a
    // plain "%c" may store a narrow one.
    wchar_t trailing = 0;
    if (std::swscanf(version.c_str(), L"%u.%u.%u%lc", &major, &minor, &patch, &trailing) != 3) {
        return false;
    }

    unsigned requiredMajor = 0;
    unsigned requiredMinor = 0;
    unsigned requiredPatch = 0;
    std::swscanf(RequiredRuntimeVersion, L"%u.%u.%u", &requiredMajor, &requiredMinor, &requiredPatch);

    // A later minor or major line is a different runtime, not a newer patch.
    return major == requiredMajor && minor == requiredMinor && patch >= requiredPatch;
}

}  // namespace vidlark

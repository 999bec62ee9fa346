#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace vidlark {

// Orders two versions written as decimal numbers joined by dots ("1.6.49"),
// number by number from the left; a missing number counts as 0, so "1.6" and
// "1.6.0" are one version, and leading zeros do not count ("1.06" is "1.6").
// Nothing when either text is not such a version (empty, blanks, a sign, a
// letter, an empty number as in "1..2" or "1."): of such a text no one can
// say whether it is newer.
std::optional<std::strong_ordering> CompareDottedVersions(std::wstring_view left, std::wstring_view right);

}  // namespace vidlark

#pragma once

#include <string>
#include <string_view>

namespace vidlark {

// The single gate from a relative UTF-8 path (archive entry, manifest entry,
// migrated file) to a full path below `baseFolder`. Refuses links above, at
// and below the base, rooted or empty paths, ":" and NUL, and ".." elements.
std::wstring ResolveOwnedPath(const std::wstring& baseFolder, std::string_view relativePath);

}  // namespace vidlark

#pragma once

#include <string>
#include <string_view>

namespace vidlark {

// The single gate from a relative UTF-8 path (archive entry, manifest entry,
// migrated file) to a full path below `baseFolder`. Refuses links above, at
// and below the base, rooted or empty paths, ":" and NUL, and ".." elements.
std::wstring ResolveOwnedPath(const std::wstring& baseFolder, std::string_view relativePath);

// The rules that need no disk: converts the relative path (invalid UTF-8
// throws std::system_error) and refuses empty or rooted paths, ":" and NUL
// ("Unsafe path ...") and ".." elements ("Unsafe parent path ..."). Returns
// the converted path.
std::wstring CheckRelativePathText(std::string_view relativePath);

}  // namespace vidlark

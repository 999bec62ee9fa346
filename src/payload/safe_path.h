#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace vidlark {

// The single gate from a relative UTF-8 path (archive entry, manifest entry,
// migrated file) to a full path below `baseFolder`. Refuses links above, at
// and below the base, rooted or empty paths, ":" and NUL, and ".." elements.
std::wstring ResolveOwnedPath(const std::wstring& baseFolder, std::string_view relativePath);

// Throws the links message when `folder`, or a folder above it, is a link;
// parts that do not exist yet are none. For a folder about to be made and
// written into: the rules on its entries come too late for the first write.
void RefuseLinkedFolder(const std::wstring& folder);

// The same rules for many paths below one base within one operation: the
// base and the folders above it are read for links once, when made, and each
// folder below it once, the first time a path passes through it.
class OwnedPathResolver {
public:
    // Whether links above the base are refused (the owned-path rules) or, for
    // a folder that the run made itself, left to the user's configuration.
    enum class LinksAbove { Refused, Allowed };

    explicit OwnedPathResolver(std::wstring baseFolder, LinksAbove linksAbove = LinksAbove::Refused);

    std::wstring Resolve(std::string_view relativePath);

private:
    std::wstring baseFolder_;
    std::unordered_set<std::wstring> clearFolders_;  // relative, each element followed by "\\"
};

// "CON", "nul.txt", "Com1 .log", "CONIN$": names that Windows opens as a
// device in any folder, whatever follows the first dot, ignoring case and
// trailing spaces.
bool NamesADevice(std::wstring_view element);

// The rules that need no disk: converts the relative path (invalid UTF-8
// throws std::system_error) and refuses empty or rooted paths, ":" and NUL,
// device names, and names that end in a dot or a blank ("..." among them)
// ("Unsafe path ...") and ".." elements ("Unsafe parent path ..."). Returns
// the converted path.
std::wstring CheckRelativePathText(std::string_view relativePath);

}  // namespace vidlark

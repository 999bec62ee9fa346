#pragma once

#include <string>

namespace vidlark {

// Removes exactly what one installation owns: the files its files manifest
// lists (below `installFolder`), then the files manifest, then the install
// manifest. Does nothing when either manifest is missing. Every entry is
// checked before anything is deleted, so a foreign identity ("Installation
// identity does not match."), a refused path or a malformed manifest removes
// nothing. Folders and unlisted files always stay. A failed deletion throws
// std::filesystem::filesystem_error and leaves both manifests, so a second
// call completes the job.
void RemoveOwnedFiles(const std::wstring& installFolder, const std::wstring& manifestPrefix,
                      const std::string& expectedIdentity);

// The same for an installation this program made, except for `heldFile`
// (empty: none), a file that a running process keeps open until it learns the
// outcome: when it is owned, it and both manifests stay, for a second call
// once that process has ended. The partial copies of both manifests that a
// stopped install can leave (PartialManifestPath) go just before them.
void RemoveOwnedFilesExcept(const std::wstring& installFolder, const std::wstring& manifestPrefix,
                            const std::string& expectedIdentity, const std::wstring& heldFile);

// Removes one owned entry by the rules above: a missing path is skipped, a
// read-only file goes too, a link at the name goes without what it leads to
// (RemoveFileName), any other failure throws filesystem_error "remove".
void RemoveOwnedEntry(const std::wstring& path);

}  // namespace vidlark

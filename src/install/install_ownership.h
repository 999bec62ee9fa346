#pragma once

#include "base/product_identity.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vidlark {

// What the installation already in a folder owns, as its manifests say.
struct EarlierInstallation {
    bool present = false;                 // the marker names this product
    std::vector<std::string> ownedFiles;  // its files manifest's entries, as written
};

// Two relative paths that name one file on Windows: letter case ignored, runs
// of "\" and "/" as one, "." elements and the trailing dots and spaces of
// each name dropped.
bool SameOwnedFile(const std::string& left, const std::string& right);

// The text that stands for a relative path in a set of owned files: two paths
// have one key exactly when SameOwnedFile finds them the same, so that "is
// this file owned" is one look-up, not a comparison with every entry.
std::wstring OwnedFileKey(const std::string& relativePath);

// The keys of every entry of `entries`.
std::unordered_set<std::wstring> OwnedFileKeys(const std::vector<std::string>& entries);

// The list an install writes before it copies anything: every entry of
// `next`, then the entries of `earlier` that `next` lacks. A run stopped
// anywhere after it is written leaves only files that some uninstall removes.
std::vector<std::string> OwnedWhileInstalling(const std::vector<std::string>& earlier,
                                              const std::vector<std::string>& next);

// The entries of `earlier` that name no file of `next`.
std::vector<std::string> NoLongerOwned(const std::vector<std::string>& earlier, const std::vector<std::string>& next);

// Reads the marker and the files manifest in `installFolder`. No marker means
// no installation. A marker that does not read as this product's, or a files
// manifest without such a marker, belongs to someone else and throws the
// message of RefuseForeignFiles naming it. A files manifest of this product
// that is malformed, or lists a path the owned-path rules refuse, throws
// their errors: it can prove nothing about who owns what.
EarlierInstallation ReadEarlierInstallation(const std::wstring& installFolder, const ProductIdentity& product);

// The first of `targets` (relative paths, in order) that exists below
// `installFolder` and that `earlier` does not own, as `targets` writes it;
// none when there is no such file. An installation whose marker stayed but
// whose files manifest is gone owns every target (see RefuseForeignFiles).
std::optional<std::string> FirstForeignFile(const std::wstring& installFolder, const EarlierInstallation& earlier,
                                            const std::vector<std::string>& targets);

// Throws BootstrapException "The installation folder holds a file that
// <product> did not install: <path>" for the first of `targets` (relative
// paths, in order) that exists below `installFolder` and that `earlier` does
// not own. An installation whose marker stayed but whose files manifest is
// gone owns nothing: a run stopped between writing the two, or an uninstall
// stopped between deleting them, leaves no file of its own behind, and a
// file there of a payload's name is the user's. Writes nothing.
void RefuseForeignFiles(const std::wstring& installFolder, const ProductIdentity& product,
                        const EarlierInstallation& earlier, const std::vector<std::string>& targets);

// Removes, through the owned-file removal rules, the files `earlier` owns
// that `next` does not name; the manifests themselves stay. Every path is
// checked before the first removal.
void RemoveNoLongerOwned(const std::wstring& installFolder, const ProductIdentity& product,
                         const std::vector<std::string>& earlier, const std::vector<std::string>& next);

}  // namespace vidlark

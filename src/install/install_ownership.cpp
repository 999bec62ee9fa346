/*
 * Decides which files in an installation folder belong to the product, so that an install neither
 * overwrites nor deletes a user's file. Paths are compared through a normalised key, and the set
 * operations on file lists are built on that key. An install first reads the earlier
 * installation's manifests, then refuses to go on if a target exists that they do not list. It
 * next records the union of old and new files, and after copying removes the entries that only the
 * old list had. No state is kept between calls: the lists are passed from one step to the next.
 */
#include "install/install_ownership.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/text_conversion.h"
#include "install/installation_manifests.h"
#include "install/owned_removal.h"
#include "payload/safe_path.h"

#include <windows.h>

#include <algorithm>

namespace vidlark {

namespace {

// The names Windows would open for a relative path, one per folder level.
std::vector<std::wstring> FileNameElements(const std::string& relativePath)
{
    std::vector<std::wstring> names;
    for (std::wstring element : SplitPathElements(Utf8ToWide(relativePath))) {
        // "Vidlark.exe." and "Vidlark.exe " open "Vidlark.exe".
        while (!element.empty() && (element.back() == L'.' || element.back() == L' ')) {
            element.pop_back();
        }
        // Runs after the trimming, so an element made only of dots or blanks disappears too:
        // "bin/./Vidlark.exe." gives "bin" and "Vidlark.exe".
        if (!element.empty()) {
            names.push_back(std::move(element));
        }
    }
    return names;
}

// Shown as Windows writes paths, whatever separators the archive used.
[[noreturn]] void ThrowForeignFile(const ProductIdentity& product, std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    throw BootstrapException(L"The installation folder holds a file that " + product.displayName +
                             L" did not install: " + path);
}

}  // namespace

bool SameOwnedFile(const std::string& left, const std::string& right)
{
    const std::vector<std::wstring> leftNames = FileNameElements(left);
    const std::vector<std::wstring> rightNames = FileNameElements(right);
    // The form of std::equal with both ends also compares the lengths, so "bin" does not match
    // "bin/a.dll" and the shorter list is never read past its end.
    return std::equal(leftNames.begin(), leftNames.end(), rightNames.begin(), rightNames.end(),
                      [](const std::wstring& a, const std::wstring& b) { return SamePathText(a, b); });
}

std::wstring OwnedFileKey(const std::string& relativePath)
{
    // No name holds a separator, so the joined names cannot be read two ways.
    std::wstring key;
    for (const std::wstring& name : FileNameElements(relativePath)) {
        if (!key.empty()) {
            key += L'\\';
        }
        // Folding each name makes "bin/App.exe" and "BIN\app.exe." yield one key. It must treat
        // letter case as SamePathText does, or the set look-ups and SameOwnedFile would disagree.
        key += FoldedPathText(name);
    }
    return key;
}

std::unordered_set<std::wstring> OwnedFileKeys(const std::vector<std::string>& entries)
{
    std::unordered_set<std::wstring> keys;
    keys.reserve(entries.size());
    for (const std::string& entry : entries) {
        keys.insert(OwnedFileKey(entry));
    }
    return keys;
}

std::vector<std::string> OwnedWhileInstalling(const std::vector<std::string>& earlier,
                                              const std::vector<std::string>& next)
{
    std::vector<std::string> owned = next;
    // With earlier {a.dll, b.dll} and next {B.DLL, c.dll} the result is B.DLL, c.dll, a.dll: b.dll
    // is already covered by B.DLL.
    for (const std::string& entry : NoLongerOwned(earlier, next)) {
        owned.push_back(entry);
    }
    return owned;
}

std::vector<std::string> NoLongerOwned(const std::vector<std::string>& earlier, const std::vector<std::string>& next)
{
    const std::unordered_set<std::wstring> kept = OwnedFileKeys(next);
    std::vector<std::string> dropped;
    for (const std::string& entry : earlier) {
        if (!kept.contains(OwnedFileKey(entry))) {
            dropped.push_back(entry);
        }
    }
    return dropped;
}

EarlierInstallation ReadEarlierInstallation(const std::wstring& installFolder, const ProductIdentity& product)
{
    const std::wstring marker = InstallManifestPath(installFolder, product.manifestPrefix);
    const std::wstring filesManifest = FilesManifestPath(installFolder, product.manifestPrefix);
    if (!PathExists(marker)) {
        // Every run of this setup writes the marker first: a list without
        // one was not written here.
        if (PathExists(filesManifest)) {
            ThrowForeignFile(product, filesManifest);
        }
        // Not present and owning nothing, so a target that already exists in the folder is then
        // refused as foreign.
        return {};
    }

    bool ours = false;
    // A marker that cannot be opened, is not valid JSON or has the wrong shape leaves `ours`
    // false, and so is refused like another product's marker.
    try {
        ours = ManifestProduct(ReadJsonFile(marker)) == WideToUtf8(product.displayName);
    } catch (const BootstrapException&) {
    } catch (const nlohmann::json::exception&) {
    }
    if (!ours) {
        ThrowForeignFile(product, marker);
    }

    EarlierInstallation earlier;
    earlier.present = true;
    if (!PathExists(filesManifest)) {
        return earlier;
    }
    // Outside the try block on purpose: once the marker is ours, errors from a malformed list
    // reach the caller instead of being taken for an empty list.
    earlier.ownedFiles = FilesManifestEntries(ReadJsonFile(filesManifest));
    // An entry the removal would refuse must stop the install now, before it
    // is carried into a list that no uninstall could then act on.
    if (!earlier.ownedFiles.empty()) {
        OwnedPathResolver resolver(installFolder);
        for (const std::string& entry : earlier.ownedFiles) {
            // Called only for the exception it throws on a refused path; the resolved path is not
            // needed here.
            resolver.Resolve(entry);
        }
    }
    return earlier;
}

std::optional<std::string> FirstForeignFile(const std::wstring& installFolder, const EarlierInstallation& earlier,
                                            const std::vector<std::string>& targets)
{
    if (!PathExists(installFolder) || targets.empty()) {
        return std::nullopt;
    }
    // With an empty earlier list this set is empty, and the first target found on disk is
    // returned.
    const std::unordered_set<std::wstring> owned = OwnedFileKeys(earlier.ownedFiles);
    OwnedPathResolver resolver(installFolder);
    for (const std::string& target : targets) {
        // Resolving comes first, so a target that breaks the path rules throws even when the
        // earlier installation owns it.
        if (PathExists(resolver.Resolve(target)) && !owned.contains(OwnedFileKey(target))) {
            return target;
        }
    }
    return std::nullopt;
}

void RefuseForeignFiles(const std::wstring& installFolder, const ProductIdentity& product,
                        const EarlierInstallation& earlier, const std::vector<std::string>& targets)
{
    if (const std::optional<std::string> foreign = FirstForeignFile(installFolder, earlier, targets)) {
        ThrowForeignFile(product, ResolveOwnedPath(installFolder, *foreign));
    }
}

void RemoveNoLongerOwned(const std::wstring& installFolder, const ProductIdentity& product,
                         const std::vector<std::string>& earlier, const std::vector<std::string>& next)
{
    // These names must match the ones InstallManifestPath and FilesManifestPath build, or the test
    // below would let a listed manifest be deleted.
    const std::string marker = WideToUtf8(product.manifestPrefix + L"-install.json");
    const std::string filesManifest = WideToUtf8(product.manifestPrefix + L"-files.json");
    std::vector<std::string> dropped;
    for (const std::string& entry : NoLongerOwned(earlier, next)) {
        // The manifests are rewritten, never dropped, whatever an old list said.
        if (!SameOwnedFile(entry, marker) && !SameOwnedFile(entry, filesManifest)) {
            dropped.push_back(entry);
        }
    }
    if (dropped.empty()) {
        return;
    }
    OwnedPathResolver resolver(installFolder);
    std::vector<std::wstring> paths;
    // Resolving and removing are separate loops: if the third entry is refused, the first two
    // files are still in place.
    for (const std::string& entry : dropped) {
        paths.push_back(resolver.Resolve(entry));
    }
    for (const std::wstring& path : paths) {
        RemoveOwnedEntry(path);
    }
}

}  // namespace vidlark

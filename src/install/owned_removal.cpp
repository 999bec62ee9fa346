#include "install/owned_removal.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/name_replacement.h"
#include "base/path_text.h"
#include "base/unique_handle.h"
#include "install/installation_manifests.h"
#include "payload/safe_path.h"

#include <windows.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace vidlark {

namespace {

// Path texts compared the way the manifests' own paths must be recognised:
// letters case-sensitively, any run of separators as one, nothing else folded.
bool SamePath(const std::wstring& left, const std::wstring& right)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (IsPathSeparator(left[i]) && IsPathSeparator(right[j])) {
            while (i < left.size() && IsPathSeparator(left[i])) {
                ++i;
            }
            while (j < right.size() && IsPathSeparator(right[j])) {
                ++j;
            }
        } else if (left[i] == right[j]) {
            ++i;
            ++j;
        } else {
            return false;
        }
    }
    return i == left.size() && j == right.size();
}

// Only the name goes: a link at an owned name (or a second name of a user's
// file) loses the name, and what it leads to stays. A read-only file goes
// too, which mingw's std::filesystem::remove refuses with "Access denied".
void RemoveEntry(const std::wstring& path)
{
    RemoveFileNameOrThrow(path);
}

// Whether two paths name one file, by volume and file index: the image path of
// a process and a manifest entry can spell one file differently (letter case,
// short names, separators). A path that cannot be opened is no match.
bool SameFile(const std::wstring& left, const std::wstring& right)
{
    const auto identify = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& information) {
        UniqueFileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          /* lpSecurityAttributes */ nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          /* hTemplateFile */ nullptr));
        return file && GetFileInformationByHandle(file.Get(), &information);
    };
    BY_HANDLE_FILE_INFORMATION leftInformation{};
    BY_HANDLE_FILE_INFORMATION rightInformation{};
    return identify(left, leftInformation) && identify(right, rightInformation) &&
           leftInformation.dwVolumeSerialNumber == rightInformation.dwVolumeSerialNumber &&
           leftInformation.nFileIndexHigh == rightInformation.nFileIndexHigh &&
           leftInformation.nFileIndexLow == rightInformation.nFileIndexLow;
}

}  // namespace

void RemoveOwnedEntry(const std::wstring& path)
{
    RemoveEntry(path);
}

namespace {

// `ownPartials`: the manifests were written by this program, which writes each
// one beside itself and renames it into place; an install stopped in between
// leaves that partial copy, which is as much the installation's as the
// manifest it was to become.
void RemoveOwned(const std::wstring& installFolder, const std::wstring& manifestPrefix,
                 const std::string& expectedIdentity, const std::wstring& heldFile, bool ownPartials)
{
    const std::wstring installManifest = InstallManifestPath(installFolder, manifestPrefix);
    const std::wstring filesManifest = FilesManifestPath(installFolder, manifestPrefix);

    // Half an installation is not ours to judge: leave it alone.
    if (!PathExists(installManifest) || !PathExists(filesManifest)) {
        return;
    }

    if (ManifestProduct(ReadJsonFile(installManifest)) != expectedIdentity) {
        throw BootstrapException(L"Installation identity does not match.");
    }

    // Resolve every entry before deleting any: one bad entry must leave the
    // whole installation as it was. One resolver reads each folder on the
    // way once, not once per file.
    const std::vector<std::string> entries = FilesManifestEntries(ReadJsonFile(filesManifest));
    std::vector<std::wstring> ownedPaths;
    if (!entries.empty()) {
        OwnedPathResolver resolver(installFolder);
        for (const std::string& entry : entries) {
            ownedPaths.push_back(resolver.Resolve(entry));
        }
    }

    bool heldBack = false;
    for (const std::wstring& path : ownedPaths) {
        // The manifests go last: until every owned file is gone they are what
        // lets a second call finish an interrupted removal.
        if (SamePath(path, installManifest) || SamePath(path, filesManifest)) {
            continue;
        }
        if (!heldFile.empty() && SameFile(path, heldFile)) {
            heldBack = true;
            continue;
        }
        RemoveEntry(path);
    }
    if (heldBack) {
        return;
    }
    if (ownPartials) {
        RemoveEntry(PartialManifestPath(filesManifest));
        RemoveEntry(PartialManifestPath(installManifest));
    }
    RemoveEntry(filesManifest);
    RemoveEntry(installManifest);
}

}  // namespace

void RemoveOwnedFiles(const std::wstring& installFolder, const std::wstring& manifestPrefix,
                      const std::string& expectedIdentity)
{
    RemoveOwned(installFolder, manifestPrefix, expectedIdentity, /* heldFile */ L"", /* ownPartials */ false);
}

void RemoveOwnedFilesExcept(const std::wstring& installFolder, const std::wstring& manifestPrefix,
                            const std::string& expectedIdentity, const std::wstring& heldFile)
{
    RemoveOwned(installFolder, manifestPrefix, expectedIdentity, heldFile, /* ownPartials */ true);
}

}  // namespace vidlark

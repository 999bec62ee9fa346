#include "migration/legacy_migration.h"

#include "base/errors.h"
#include "base/path_compare.h"
#include "base/file_system.h"
#include "base/path_text.h"
#include "base/setup_log.h"
#include "base/shell_folder.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "migration/partial_copies.h"
#include "migration/uncopyable_name.h"
#include "payload/safe_path.h"

#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace vidlark {

namespace {

// Below the user's roaming application-data folder.
constexpr const wchar_t* LegacyDataFolderName = L"OrvantaVurovUdizezariv";
constexpr const wchar_t* ApplicationDataFolderName = L"Vidlark";

[[noreturn]] void ThrowFileSystemError(const char* operation, const std::wstring& path, DWORD code)
{
    throw std::filesystem::filesystem_error(operation, std::filesystem::path(path),
                                            std::error_code(static_cast<int>(code), std::system_category()));
}

[[noreturn]] void ThrowFileSystemError(const char* operation, const std::wstring& from, const std::wstring& to,
                                       DWORD code)
{
    throw std::filesystem::filesystem_error(operation, std::filesystem::path(from), std::filesystem::path(to),
                                            std::error_code(static_cast<int>(code), std::system_category()));
}

// One operation: the whole folder, links and empty subfolders as they are.
void MoveFolder(const std::wstring& from, const std::wstring& to)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)) {
        ThrowFileSystemError("cannot rename", from, to, GetLastError());
    }
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Empty when the file was copied or the application has its own; else why
// it stays in the legacy folder.
std::wstring CopyMissingFile(const std::wstring& source, PartialCopies& copies, const std::wstring& relativePath)
{
    // The owned-path rules refuse a target reached through a link, so the
    // copy cannot write outside the application's data folder.
    const std::wstring target = ResolveOwnedPath(copies.applicationFolder, WideToUtf8(relativePath));
    if (PathExists(target)) {
        // The application's own copy wins; a folder is no copy of a file.
        return IsFolder(target) ? L"the application has a folder of that name" : L"";
    }
    // Only the parents of copied files are made: empty legacy folders stay behind.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    const std::wstring partial = NextPartialCopyPath(copies);
    if (!CopyFileW(source.c_str(), partial.c_str(), /* bFailIfExists */ TRUE)) {
        const DWORD error = GetLastError();
        RemovePartialCopy(partial);
        ThrowFileSystemError("cannot copy file", source, partial, error);
    }
    // Never over a target that appeared meanwhile: that one is the application's.
    if (!MoveFileExW(partial.c_str(), target.c_str(), /* dwFlags */ 0)) {
        const DWORD error = GetLastError();
        RemovePartialCopy(partial);
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            ThrowFileSystemError("cannot rename", partial, target, error);
        }
    }
    return {};
}

// Parents before their contents, each folder in the order the system lists
// it. The standard library's walk cannot be used: it enters folder links and
// never reports a link here, so every entry's kind comes from its Win32
// attributes and reparse tag instead. What can never be carried over (a name
// Windows paths cannot express, a folder where the application has a file)
// is left behind and reported, not failed on: otherwise every install would
// fail the same way, and the legacy folder keeps it anyway.
void MergeFolder(const std::wstring& legacyFolder, PartialCopies& copies, const std::wstring& relativeFolder,
                 MigrationEntryClassifier classify, std::vector<LeftLegacyEntry>& left)
{
    const std::wstring folder = relativeFolder.empty() ? legacyFolder : JoinPath(legacyFolder, relativeFolder);
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry));
    if (!search) {
        ThrowFileSystemError("directory iterator cannot open directory", folder, GetLastError());
    }
    std::unordered_set<std::wstring> names;  // folded, as Windows opens them
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring relativePath = relativeFolder.empty() ? name : JoinPath(relativeFolder, name);
        const bool reparsePoint = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const MigrationEntryKind kind = classify(entry.dwFileAttributes, reparsePoint ? entry.dwReserved0 : 0);
        if (kind == MigrationEntryKind::SymbolicLink) {
            throw BootstrapException(L"Cannot migrate linked application data.");
        }
        if (kind == MigrationEntryKind::OtherLink) {
            continue;
        }
        // A case-sensitive folder can hold both "Notes.txt" and "notes.txt";
        // the application's data folder opens them as one, so the second
        // would silently be taken for the application's own copy.
        if (!names.insert(FoldedPathText(name)).second) {
            left.push_back({relativePath, L"another name in its folder differs from it only in letter case"});
            continue;
        }
        if (std::wstring reason = UncopyableNameReason(name); !reason.empty()) {
            left.push_back({relativePath, std::move(reason)});
            continue;
        }
        if (kind == MigrationEntryKind::RegularFile) {
            if (std::wstring reason = CopyMissingFile(JoinPath(legacyFolder, relativePath), copies, relativePath);
                !reason.empty()) {
                left.push_back({relativePath, std::move(reason)});
            }
            continue;
        }
        const std::wstring target = JoinPath(copies.applicationFolder, relativePath);
        if (PathExists(target) && !IsFolder(target)) {
            left.push_back({relativePath, L"the application has a file of that name"});
            continue;
        }
        MergeFolder(legacyFolder, copies, relativePath, classify, left);
    } while (FindNextFileW(search.Get(), &entry));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        ThrowFileSystemError("directory iterator cannot advance", folder, error);
    }
}

std::wstring RoamingDataFolder(const std::wstring& name)
{
    return JoinPath(GetShellFolderPath(CSIDL_APPDATA), name);
}

}  // namespace

std::vector<LeftLegacyEntry> MigrateDataFolder(const std::wstring& legacyFolder, const std::wstring& applicationFolder,
                                               MigrationEntryClassifier classify)
{
    std::vector<LeftLegacyEntry> left;
    if (!PathExists(legacyFolder)) {
        return left;
    }
    if (!PathExists(applicationFolder)) {
        MoveFolder(legacyFolder, applicationFolder);
        return left;
    }
    RemoveEndedRunsWorkFolders(applicationFolder);
    PartialCopies copies{.applicationFolder = applicationFolder, .workFolder = {}};
    const ScopeExit removeCopies([&] { RemovePartialCopies(copies); });
    MergeFolder(legacyFolder, copies, /* relativeFolder */ L"", classify, left);
    return left;
}

void MigrateLegacyData()
{
    const std::wstring legacyFolder = RoamingDataFolder(LegacyDataFolderName);
    for (const LeftLegacyEntry& entry : MigrateDataFolder(legacyFolder, RoamingDataFolder(ApplicationDataFolderName))) {
        LogSetupWarning(L"Legacy data not carried over, left in place: " + JoinPath(legacyFolder, entry.relativePath) +
                        L" (" + entry.reason + L")");
    }
}

}  // namespace vidlark

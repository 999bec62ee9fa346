#include "migration/legacy_migration.h"

#include "bootstrap/errors.h"
#include "bootstrap/path_text.h"
#include "bootstrap/text_conversion.h"
#include "bootstrap/unique_handle.h"
#include "install/install_location.h"
#include "payload/owned_removal.h"
#include "payload/safe_path.h"

#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <system_error>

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

void CopyMissingFile(const std::wstring& source, const std::wstring& applicationFolder,
                     const std::wstring& relativePath)
{
    // The owned-path rules refuse a target reached through a link, so the
    // copy cannot write outside the application's data folder.
    const std::wstring target = ResolveOwnedPath(applicationFolder, WideToUtf8(relativePath));
    if (PathExists(target)) {
        return;  // the application's own copy wins
    }
    // Only the parents of copied files are made: empty legacy folders stay behind.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    if (!CopyFileW(source.c_str(), target.c_str(), /* bFailIfExists */ TRUE)) {
        ThrowFileSystemError("cannot copy file", source, target, GetLastError());
    }
}

// Parents before their contents, each folder in the order the system lists
// it. The standard library's walk cannot be used: it enters folder links and
// never reports a link here, so every entry's kind comes from its Win32
// attributes and reparse tag instead.
void MergeFolder(const std::wstring& legacyFolder, const std::wstring& applicationFolder,
                 const std::wstring& relativeFolder, MigrationEntryClassifier classify)
{
    const std::wstring folder = relativeFolder.empty() ? legacyFolder : JoinPath(legacyFolder, relativeFolder);
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry));
    if (!search) {
        ThrowFileSystemError("directory iterator cannot open directory", folder, GetLastError());
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring relativePath = relativeFolder.empty() ? name : JoinPath(relativeFolder, name);
        const bool reparsePoint = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        switch (classify(entry.dwFileAttributes, reparsePoint ? entry.dwReserved0 : 0)) {
        case MigrationEntryKind::SymbolicLink:
            throw BootstrapException(L"Cannot migrate linked application data.");
        case MigrationEntryKind::RegularFile:
            CopyMissingFile(JoinPath(legacyFolder, relativePath), applicationFolder, relativePath);
            break;
        case MigrationEntryKind::Folder:
            MergeFolder(legacyFolder, applicationFolder, relativePath, classify);
            break;
        case MigrationEntryKind::OtherLink:
            break;
        }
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

void MigrateDataFolder(const std::wstring& legacyFolder, const std::wstring& applicationFolder,
                       MigrationEntryClassifier classify)
{
    if (!PathExists(legacyFolder)) {
        return;
    }
    if (!PathExists(applicationFolder)) {
        MoveFolder(legacyFolder, applicationFolder);
        return;
    }
    MergeFolder(legacyFolder, applicationFolder, /* relativeFolder */ L"", classify);
}

void MigrateLegacyData()
{
    MigrateDataFolder(RoamingDataFolder(LegacyDataFolderName), RoamingDataFolder(ApplicationDataFolderName));
}

}  // namespace vidlark

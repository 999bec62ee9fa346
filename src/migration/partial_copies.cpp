#include "migration/partial_copies.h"

#include "base/errors.h"
#include "base/name_replacement.h"
#include "base/path_text.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "payload/safe_path.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vidlark {

namespace {

constexpr std::wstring_view WorkFolderPrefix = L".vidlark-migration-";
constexpr std::wstring_view PartialCopySuffix = L".partial";

// Decimal digits only, no sign, no more than a 32-bit value holds.
std::optional<DWORD> DecimalNumber(std::wstring_view digits)
{
    if (digits.empty() || digits.size() > 10) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const wchar_t digit : digits) {
        if (digit < L'0' || digit > L'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(digit - L'0');
    }
    if (value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<DWORD>(value);
}

constexpr DWORD FolderOrLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// A process that cannot be opened for lack of rights still runs.
bool ProcessRuns(DWORD processId)
{
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, /* bInheritHandle */ FALSE, processId));
    if (!process) {
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// Empties and removes a work folder, but only one that holds nothing but
// copies in progress: anything else in it means that it is not one, and it
// stays whole.
void RemoveWorkFolder(const std::wstring& folder)
{
    std::vector<std::wstring> partials;
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry));
    for (bool more = search.Valid(); more; more = FindNextFileW(search.Get(), &entry) != FALSE) {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        if ((entry.dwFileAttributes & FolderOrLink) != 0 || !IsPartialCopyName(name)) {
            return;
        }
        partials.push_back(JoinPath(folder, entry.cFileName));
    }
    search.Reset();
    for (const std::wstring& partial : partials) {
        RemovePartialCopy(partial);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::optional<DWORD> WorkFolderProcess(std::wstring_view name)
{
    if (!name.starts_with(WorkFolderPrefix)) {
        return std::nullopt;
    }
    return DecimalNumber(name.substr(WorkFolderPrefix.size()));
}

bool IsPartialCopyName(std::wstring_view name)
{
    return name.ends_with(PartialCopySuffix) &&
           DecimalNumber(name.substr(0, name.size() - PartialCopySuffix.size())).has_value();
}

void RemoveEndedRunsWorkFolders(const std::wstring& applicationFolder)
{
    // Never through a link: what lies behind it is no run's work.
    try {
        RefuseLinkedFolder(applicationFolder);
    } catch (const BootstrapException&) {
        return;
    }
    const std::wstring pattern = JoinPath(applicationFolder, std::wstring(WorkFolderPrefix) + L"*");
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &entry));
    std::vector<std::wstring> ended;
    for (bool more = search.Valid(); more; more = FindNextFileW(search.Get(), &entry) != FALSE) {
        const std::optional<DWORD> owner = WorkFolderProcess(entry.cFileName);
        const bool plainFolder = (entry.dwFileAttributes & FolderOrLink) == FILE_ATTRIBUTE_DIRECTORY;
        if (owner && plainFolder && (*owner == GetCurrentProcessId() || !ProcessRuns(*owner))) {
            ended.push_back(JoinPath(applicationFolder, entry.cFileName));
        }
    }
    search.Reset();
    for (const std::wstring& folder : ended) {
        RemoveWorkFolder(folder);
    }
}

std::wstring NextPartialCopyPath(PartialCopies& copies)
{
    if (copies.workFolder.empty()) {
        const std::wstring name = std::wstring(WorkFolderPrefix) + std::to_wstring(GetCurrentProcessId());
        // Through the owned-path rules, like every target of the merge.
        const std::wstring folder = ResolveOwnedPath(copies.applicationFolder, WideToUtf8(name));
        // Created here or not used: a folder of that name that is already
        // there is not this run's.
        if (!CreateDirectoryW(folder.c_str(), /* lpSecurityAttributes */ nullptr)) {
            throw std::filesystem::filesystem_error(
                "cannot create directory", std::filesystem::path(folder),
                std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        }
        copies.workFolder = folder;
    }
    return JoinPath(copies.workFolder, std::to_wstring(++copies.made) + std::wstring(PartialCopySuffix));
}

// By name only, read-only or not: a work folder of an ended run may hold a
// link planted under a copy's name, and what it leads to is not a copy.
void RemovePartialCopy(const std::wstring& partial)
{
    RemoveFileName(partial);
}

void RemovePartialCopies(const PartialCopies& copies)
{
    if (!copies.workFolder.empty()) {
        RemoveWorkFolder(copies.workFolder);
    }
}

}  // namespace vidlark

/*
 * Clears the temporary folder of setup folders whose runs are over. RemoveEarlierSetupFolders
 * finds candidates by name, takes the process id out of each name and passes on those whose
 * process has ended. RemoveIfLeftBehind then lists the contents and deletes the folder only if it
 * carries the mark, holds nothing foreign and has no program running from it. A doubt at one of
 * these steps keeps the folder, since a leftover costs only space. The payload's file list is
 * shared across the folders, so the archive is read at most once.
 */
#include "install/earlier_setup_folders.h"

#include "base/errors.h"
#include "base/folder_removal.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/setup_path.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "install/install_ownership.h"
#include "install/process_stop.h"
#include "payload/payload_archive.h"
#include "prereq/desktop_runtime.h"
#include "prereq/webview.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <unordered_set>

namespace vidlark {

namespace {

bool IsSetupFileName(std::wstring_view name)
{
    return SamePathText(name, SetupFolderMarkName) || SamePathText(name, UninstallerCopyName) || SamePathText(name, RuntimeInstallerFileName) ||
           SamePathText(name, WebViewBootstrapperFileName);
}

// Tells whether the id belongs to no running process. If Windows has given the id to a new process
// since, the folder simply stays until a later run.
bool ProcessHasEnded(uint32_t processId)
{
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, /* bInheritHandle */ FALSE, processId));
    if (!process) {
        // Another user's process cannot be opened either: only one that is
        // not there has ended.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    // A process object outlives its process while someone holds a handle to it, so opening it
    // proves nothing; the zero timeout asks for its state without waiting.
    return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

// Every entry below `folder`, without entering links; false when a part of it
// could not be listed.
bool ListEntries(const std::wstring& folder, const std::wstring& relative, std::vector<FoundEntry>& found)
{
    WIN32_FIND_DATAW data{};
    UniqueFindHandle search(FindFirstFileW(JoinPath(JoinPath(folder, relative), L"*").c_str(), &data));
    if (!search) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        // Paths grow from the top folder: "bin" found below "app" is recorded as "app\bin".
        FoundEntry entry{
            .relativePath = relative.empty() ? name : relative + L"\\" + name,
            .folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
            .link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
        };
        found.push_back(entry);
        // Links are recorded but not entered, so the listing cannot wander out of the folder or
        // run in circles.
        if (entry.folder && !entry.link && !ListEntries(folder, entry.relativePath, found)) {
            return false;
        }
    } while (FindNextFileW(search.Get(), &data));
    // The loop also ends when FindNextFileW fails midway; only this error code means that the
    // listing is complete, and a partial one must not justify a removal.
    return GetLastError() == ERROR_NO_MORE_FILES;
}

// An uninstaller copy runs from its folder after the process named in it
// has ended, and so may an installer it started; every program a run starts
// from its folder lies directly in it. A snapshot that cannot be taken proves
// nothing: the folder stays.
bool AnyProgramRunsFrom(const std::wstring& folder)
{
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, /* th32ProcessID */ 0));
    if (!snapshot) {
        return true;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        const std::wstring image = ProcessImagePath(entry.th32ProcessID);
        if (!image.empty() && IsDirectlyInFolder(image, folder)) {
            return true;
        }
    }
    return false;
}

// Judges one folder and removes it if it passes. `payloadPaths` belongs to the caller's loop: the
// first folder that needs the list fills it, and later ones reuse it.
void RemoveIfLeftBehind(const std::wstring& folder, std::optional<std::vector<std::string>>& payloadPaths)
{
    std::vector<FoundEntry> entries;
    if (!ListEntries(folder, L"", entries)) {
        return;
    }
    // Only a real subfolder can hold staged files, so a folder without one is judged without
    // reading the payload archive.
    const bool staged = std::any_of(entries.begin(), entries.end(),
                                    [](const FoundEntry& entry) { return entry.folder && !entry.link; });
    if (staged && !payloadPaths) {
        payloadPaths.emplace();
        for (const PayloadEntry& entry : ReadPayloadArchive(EmbeddedPayloadArchive()).entries) {
            payloadPaths->push_back(entry.relativePath);
        }
    }
    // The missing list can stand as empty here because without a subfolder no entry is looked up
    // in it. The process snapshot comes last, so it is taken only for folders whose contents
    // passed, and close to the removal.
    if (!CarriesSetupMark(entries) || !HoldsOnlySetupFiles(entries, payloadPaths.value_or(std::vector<std::string>{})) ||
        AnyProgramRunsFrom(folder)) {
        return;
    }
    if (RemoveFolderTree(folder)) {
        LogSetupLine(L"Removed the temporary folder of an earlier run: " + folder);
    } else {
        LogSetupWarning(L"The temporary folder of an earlier run could not be removed entirely: " + folder);
    }
}

}  // namespace

// Parses the name strictly, as the result decides which folders may be deleted: with the prefix
// "VidlarkSetup-", "VidlarkSetup-4242-2" gives 4242, while "VidlarkSetup-4242-0" and
// "VidlarkSetup-42x" give nothing.
std::optional<uint32_t> SetupFolderProcessId(std::wstring_view name)
{
    const std::wstring_view prefix = TempFolderPrefix;
    if (name.size() <= prefix.size() || !SamePathText(name.substr(0, prefix.size()), prefix)) {
        return std::nullopt;
    }
    std::wstring_view digits = name.substr(prefix.size());
    // Written without leading zeros: "0123" is no name a run made.
    const auto isNumber = [](std::wstring_view text) {
        // Ten digits are enough for the largest 32-bit id, 4294967295, and keep the 64-bit sum
        // below from overflowing.
        return !text.empty() && text.size() <= 10 && (text.size() == 1 || text.front() != L'0') &&
               std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    };
    // "-<n>" after the id: the name was taken when that run started.
    const size_t dash = digits.find(L'-');
    if (dash != std::wstring_view::npos) {
        const std::wstring_view attempt = digits.substr(dash + 1);
        // A second dash ends up in this part and fails the digit test, so "12-3-4" is refused.
        if (!isNumber(attempt) || attempt == L"0") {
            return std::nullopt;
        }
        digits = digits.substr(0, dash);
    }
    if (!isNumber(digits)) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const wchar_t digit : digits) {
        value = value * 10 + static_cast<uint64_t>(digit - L'0');
    }
    // Ten digits can still be too many: 4294967296 passes the digit test and is stopped here
    // instead of wrapping to 0.
    if (value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// Relative paths of deeper entries contain a separator, so comparing the whole path finds the mark
// only at the top.
bool CarriesSetupMark(const std::vector<FoundEntry>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [](const FoundEntry& entry) {
        return !entry.folder && !entry.link && SamePathText(entry.relativePath, SetupFolderMarkName);
    });
}

// An empty folder passes this test; it is CarriesSetupMark that keeps such a folder from being
// removed.
bool HoldsOnlySetupFiles(const std::vector<FoundEntry>& entries, const std::vector<std::string>& payloadPaths)
{
    std::optional<std::unordered_set<std::wstring>> payloadFiles;  // made when a staged file is met
    return std::all_of(entries.begin(), entries.end(), [&](const FoundEntry& entry) {
        if (entry.link) {
            return false;
        }
        const std::vector<std::wstring> elements = SplitPathElements(entry.relativePath);
        // At the top level the only folder allowed is the staging folder, and a file must have one
        // of the known setup names.
        if (elements.size() == 1) {
            return entry.folder ? SamePathText(elements.front(), StagingFolderName) : IsSetupFileName(elements.front());
        }
        if (!SamePathText(elements.front(), StagingFolderName)) {
            return false;
        }
        if (entry.folder) {
            return true;  // what it holds is judged on its own
        }
        // Cuts off the staging folder's name and the separator after it, leaving a path relative
        // to the payload's root: for a name of 7 characters the cut is at 8.
        const std::string staged = WideToUtf8(entry.relativePath.substr(elements.front().size() + 1));
        if (!payloadFiles) {
            payloadFiles = OwnedFileKeys(payloadPaths);
        }
        // Both sides go through the ownership keys, so a staged file is matched by the same rule
        // as an installed one.
        return payloadFiles->contains(OwnedFileKey(staged));
    });
}

void RemoveEarlierSetupFolders()
{
    try {
        const std::wstring temp = GetTempFolderPath(L"Could not determine the temporary folder");
        // `temp` is joined to names without a separator, here and below, so it has to end in one.
        // The pattern is only a first sieve; SetupFolderProcessId decides on the name.
        WIN32_FIND_DATAW data{};
        UniqueFindHandle search(FindFirstFileW((temp + TempFolderPrefix + L"*").c_str(), &data));
        if (!search) {
            return;
        }
        std::optional<std::vector<std::string>> payloadPaths;  // read once, when a staging folder is met
        do {
            const std::optional<uint32_t> processId = SetupFolderProcessId(data.cFileName);
            // The process is looked up last, after the tests that need only the found data. A link
            // with a setup folder's name is skipped, so its target is never listed or removed.
            if (!processId || *processId == GetCurrentProcessId() ||
                (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
                (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !ProcessHasEnded(*processId)) {
                continue;
            }
            // An exception from here leaves the loop, and the remaining folders wait for a later
            // run.
            RemoveIfLeftBehind(temp + data.cFileName, payloadPaths);
        } while (FindNextFileW(search.Get(), &data));
    } catch (...) {
        // A clean-up of earlier runs' leftovers never fails this run.
        LogSetupWarning(L"Earlier runs' temporary folders were not all looked at: " + CurrentExceptionText());
    }
}

}  // namespace vidlark

#include "install/folder_check.h"

#include "base/errors.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/setup_path.h"
#include "base/text_conversion.h"
#include "install/install_flow.h"
#include "install/install_ownership.h"
#include "install/space_check.h"
#include "payload/payload_archive.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <exception>
#include <string_view>
#include <vector>

namespace vidlark {

namespace {

// CreateDirectoryW leaves room for an 8.3 name below the folder it makes;
// every other file call stops at MAX_PATH with its terminating null.
constexpr std::size_t LongestFolderPath = MAX_PATH - 12 - 1;
constexpr std::size_t LongestFilePath = MAX_PATH - 1;

bool IsBlank(const std::wstring& text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t character) { return std::iswspace(character) != 0; });
}

// The characters Windows refuses in a file or folder name; the separators
// "\" and "/" only separate names.
bool IsForbiddenInNames(wchar_t character)
{
    return character < 32 || std::wstring_view(L"<>:\"|?*").find(character) != std::wstring_view::npos;
}

// The payload's files; none when the payload cannot be read, which the run
// itself then reports.
std::optional<std::vector<PayloadEntry>> InstallationPayload()
{
    try {
        return ReadPayloadArchive(EmbeddedPayloadArchive());
    } catch (...) {
        return std::nullopt;
    }
}

std::size_t LongestName(const std::vector<std::string>& files)
{
    std::size_t longest = 0;
    for (const std::string& file : files) {
        longest = std::max(longest, Utf8ToWideReplacing(file).size());
    }
    return longest;
}

std::optional<FolderRefusal> MissingDrive(const std::wstring& folder)
{
    if (folder.size() < 2 || folder[1] != L':') {
        return std::nullopt;
    }
    const std::wstring drive = folder.substr(0, 2);
    if (GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) {
        return std::nullopt;
    }
    return FolderRefusal{FolderFault::NoSuchDrive, drive, 0, L"GetDriveTypeW finds no root directory for " + drive};
}

// The nearest existing element of the folder's path decides: a file there
// stops the folder from ever being made.
std::optional<FolderRefusal> FileInTheWay(const std::wstring& folder)
{
    std::wstring candidate = WithoutTrailingSeparators(folder);
    for (;;) {
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                return std::nullopt;
            }
            return FolderRefusal{FolderFault::FileInTheWay, candidate, 0,
                                 L"a file, not a folder, at " + candidate + L" (attributes " +
                                     std::to_wstring(attributes) + L")"};
        }
        std::wstring parent = ParentPath(candidate);
        if (parent == candidate) {
            return std::nullopt;
        }
        candidate = std::move(parent);
    }
}

std::optional<FolderRefusal> ForeignFile(const std::wstring& folder, const std::vector<std::string>& files)
{
    const ProductIdentity& product = CurrentProduct();
    std::optional<std::string> foreign;
    try {
        foreign = FirstForeignFile(folder, ReadEarlierInstallation(folder, product), files);
    } catch (const std::exception&) {
        return std::nullopt;
    } catch (const BootstrapException&) {
        return std::nullopt;
    }
    if (!foreign) {
        return std::nullopt;
    }
    std::wstring name = Utf8ToWideReplacing(*foreign);
    std::replace(name.begin(), name.end(), L'/', L'\\');
    return FolderRefusal{FolderFault::ForeignFile, name, 0,
                         JoinPath(folder, name) + L" exists and no installation of " + product.displayName +
                             L" owns it"};
}

std::optional<FolderRefusal> NotEnoughSpace(const std::wstring& folder, const std::vector<PayloadEntry>& payload)
{
    std::optional<SpaceShortfall> shortfall;
    try {
        shortfall = FindSpaceShortfall(folder, payload, GetSetupPath());
    } catch (const std::exception&) {
        return std::nullopt;
    } catch (const BootstrapException&) {
        return std::nullopt;
    }
    if (!shortfall) {
        return std::nullopt;
    }
    return FolderRefusal{FolderFault::NotEnoughSpace, folder, 0,
                         std::to_wstring(shortfall->neededBytes) + L" bytes needed, " +
                             std::to_wstring(shortfall->freeBytes) + L" bytes free",
                         shortfall->neededBytes, shortfall->freeBytes};
}

}  // namespace

std::optional<FolderRefusal> RefuseFolderText(const std::wstring& typed, std::size_t longestOwnedFile)
{
    if (IsBlank(typed)) {
        return FolderRefusal{FolderFault::Blank, L"", 0, L"no folder typed"};
    }
    // A leading blank or a missing drive is the first thing to mend.
    if (!IsFullPath(typed)) {
        return FolderRefusal{FolderFault::NotFullPath, typed, 0, L"not a full path"};
    }
    const std::size_t root = RootLength(typed);
    for (const std::wstring& name : SplitPathElements(std::wstring_view(typed).substr(root))) {
        if (std::any_of(name.begin(), name.end(), IsForbiddenInNames)) {
            return FolderRefusal{FolderFault::ForbiddenCharacters, name, 0, L"a name with forbidden characters"};
        }
    }
    std::wstring folder;
    try {
        folder = FullPathName(typed);
    } catch (const std::exception& error) {
        return FolderRefusal{FolderFault::NotFullPath, typed, 0, Utf8ToWideReplacing(error.what())};
    }
    if (IsRoot(folder)) {
        return FolderRefusal{FolderFault::DriveRoot, folder, 0, L"a drive root"};
    }
    const std::size_t limit =
        std::min(LongestFolderPath, LongestFilePath > longestOwnedFile + 1 ? LongestFilePath - longestOwnedFile - 1 : 0);
    const std::size_t length = WithoutTrailingSeparators(folder).size();
    if (length > limit) {
        return FolderRefusal{FolderFault::TooLong, folder, limit,
                             std::to_wstring(length) + L" characters, more than " + std::to_wstring(limit)};
    }
    return std::nullopt;
}

std::optional<FolderRefusal> CheckInstallFolder(const std::wstring& typed)
{
    const std::optional<std::vector<PayloadEntry>> payload = InstallationPayload();
    // The installation's files (payload, setup program, host manifests), as
    // the install will list them.
    const std::optional<std::vector<std::string>> files =
        payload ? std::optional(PlannedOwnedFiles(*payload)) : std::nullopt;
    if (auto refusal = RefuseFolderText(typed, files ? LongestName(*files) : 0)) {
        return refusal;
    }
    const std::wstring folder = FullPathName(typed);
    if (auto refusal = MissingDrive(folder)) {
        return refusal;
    }
    if (auto refusal = FileInTheWay(folder)) {
        return refusal;
    }
    if (auto refusal = files ? ForeignFile(folder, *files) : std::nullopt) {
        return refusal;
    }
    return payload ? NotEnoughSpace(folder, *payload) : std::nullopt;
}

}  // namespace vidlark

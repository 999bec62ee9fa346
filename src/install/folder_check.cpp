#include "install/folder_check.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/setup_path.h"
#include "base/text_conversion.h"
#include "install/install_flow.h"
#include "install/install_location.h"
#include "install/install_ownership.h"
#include "install/installation_manifests.h"
#include "install/space_check.h"
#include "payload/payload_archive.h"
#include "payload/safe_path.h"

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

// The payload's files, from its directory alone; none when the payload
// cannot be read, which the run itself then reports.
std::optional<std::vector<PayloadEntry>> InstallationPayload()
{
    try {
        return ReadPayloadArchive(EmbeddedPayloadArchive()).entries;
    } catch (...) {
        LogSetupLine(L"The folder check reads no payload: " + CurrentExceptionText());
        return std::nullopt;
    }
}

// The installation's files (payload, setup program, host manifests), as the
// install will list them.
std::optional<std::vector<std::string>> InstallationFiles(const std::optional<std::vector<PayloadEntry>>& payload)
{
    return payload ? std::optional(PlannedOwnedFiles(*payload)) : std::nullopt;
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
    // A share that does not answer fails every file call of the run, each
    // with its own message, none of which says so.
    if (folder.starts_with(L"\\\\") && !folder.starts_with(L"\\\\?\\") && !folder.starts_with(L"\\\\.\\")) {
        const std::wstring share = folder.substr(0, RootLength(folder));
        if (GetFileAttributesW((share + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            return FolderRefusal{FolderFault::UnreachableShare, share, 0,
                                 L"the share " + share + L" does not answer (" + WindowsErrorText(error) + L")"};
        }
        return std::nullopt;
    }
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

// A marker that does not read as this product's, or a files manifest without
// a marker: the folder holds another product's installation, which the run
// would refuse to touch. The name of that manifest, when there is one.
std::optional<std::wstring> ForeignManifest(const std::wstring& folder, const ProductIdentity& product)
{
    const std::wstring marker = InstallManifestPath(folder, product.manifestPrefix);
    const std::wstring filesManifest = FilesManifestPath(folder, product.manifestPrefix);
    // An install stopped as it put the marker in place leaves the marker's
    // partial copy, which the next run puts in place (FinishInterruptedMarker).
    std::wstring record = marker;
    try {
        if (!PathExists(marker)) {
            if (!PathExists(filesManifest)) {
                return std::nullopt;
            }
            record = PartialManifestPath(marker);
            if (!PathExists(record)) {
                return filesManifest;
            }
        }
        if (ManifestProduct(ReadJsonFile(record)) == WideToUtf8(product.displayName)) {
            return std::nullopt;
        }
    } catch (const nlohmann::json::exception&) {
    } catch (const BootstrapException&) {
    } catch (const std::exception&) {
        return std::nullopt;  // unreadable: the run reports it
    }
    return record;
}

std::optional<FolderRefusal> ForeignFile(const std::wstring& folder, const std::vector<std::string>& files)
{
    const ProductIdentity& product = CurrentProduct();
    if (const std::optional<std::wstring> manifest = ForeignManifest(folder, product)) {
        return FolderRefusal{FolderFault::ForeignFile, manifest->substr(ParentPath(*manifest).size() + 1), 0,
                             *manifest + L" is not a record of an installation of " + product.displayName};
    }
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
    const std::vector<std::wstring> names = SplitPathElements(std::wstring_view(typed).substr(root));
    for (const std::wstring& name : names) {
        if (std::any_of(name.begin(), name.end(), IsForbiddenInNames)) {
            return FolderRefusal{FolderFault::ForbiddenCharacters, name, 0, L"a name with forbidden characters"};
        }
    }
    // Before the full path is made: the system turns "C:\Apps\con" into the
    // device "\\.\con", which names nothing the user typed.
    for (const std::wstring& name : names) {
        if (NamesADevice(name)) {
            return FolderRefusal{FolderFault::ReservedName, name, 0, L"a name reserved for a device"};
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

namespace {

std::optional<FolderRefusal> CheckFolderPlace(const std::wstring& typed,
                                              const std::optional<std::vector<std::string>>& files)
{
    if (auto refusal = RefuseFolderText(typed, files ? LongestName(*files) : 0)) {
        return refusal;
    }
    const std::wstring folder = FullPathName(typed);
    if (auto refusal = MissingDrive(folder)) {
        return refusal;
    }
    return FileInTheWay(folder);
}

}  // namespace

std::optional<FolderRefusal> CheckFolderPlace(const std::wstring& typed)
{
    return CheckFolderPlace(typed, InstallationFiles(InstallationPayload()));
}

std::optional<FolderRefusal> CheckInstallFolder(const std::wstring& typed)
{
    const std::optional<std::vector<PayloadEntry>> payload = InstallationPayload();
    const std::optional<std::vector<std::string>> files = InstallationFiles(payload);
    if (auto refusal = CheckFolderPlace(typed, files)) {
        return refusal;
    }
    const std::wstring folder = FullPathName(typed);
    if (auto refusal = files ? ForeignFile(folder, *files) : std::nullopt) {
        return refusal;
    }
    return payload ? NotEnoughSpace(folder, *payload) : std::nullopt;
}

std::wstring FolderToCheck(const Options& options)
{
    if (options.repair || options.uninstall || options.testCoreExtract || options.testRuntimeDownload) {
        return {};
    }
    return options.installDir.empty() ? ResolveInstallDirectory(options) : options.installDir;
}

}  // namespace vidlark

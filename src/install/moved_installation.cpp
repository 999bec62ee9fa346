#include "install/moved_installation.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/registry_access.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "install/install_ownership.h"
#include "install/installation_manifests.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_flow.h"

#include <windows.h>

#include <exception>
#include <vector>

namespace vidlark {

namespace {

// The extended-length form of a full path, which no file call cuts at
// MAX_PATH characters.
std::wstring ExtendedLengthPath(const std::wstring& path)
{
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
        return path;
    }
    if (path.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    return L"\\\\?\\" + path;
}

// The final path of an existing folder, for telling two folders apart. The
// system gives none past MAX_PATH characters under Wine, nor for a path of
// that length opened without the extended-length prefix on Windows: a long
// folder is the final path of its nearest ancestor that has one, followed by
// its own names as the folder listing spells them (long names, the letter
// case on disk). A link among those names would be followed unseen: then
// nothing can be told, and the result is empty, as for a missing folder.
std::wstring ResolvedFolderPath(const std::wstring& folder)
{
    std::wstring ancestor = WithoutTrailingSeparators(FullPathName(folder));
    std::vector<std::wstring> names;
    for (;;) {
        const std::wstring resolved = FinalPathName(ExtendedLengthPath(ancestor));
        if (!resolved.empty()) {
            std::wstring path = resolved;
            for (auto name = names.rbegin(); name != names.rend(); ++name) {
                path = JoinPath(path, *name);
            }
            return path;
        }
        const std::wstring parent = ParentPath(ancestor);
        if (parent == ancestor) {
            return {};
        }
        WIN32_FIND_DATAW found{};
        const UniqueFindHandle listing(FindFirstFileW(ExtendedLengthPath(ancestor).c_str(), &found));
        if (!listing || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return {};
        }
        names.push_back(found.cFileName);
        ancestor = parent;
    }
}

}  // namespace

std::wstring RecordedInstallFolder()
{
    return ReadRegistryString(HKEY_CURRENT_USER, UninstallEntryKey(), L"InstallLocation");
}

void RemoveInstallationMovedFrom(const std::wstring& earlierFolder, const std::wstring& installFolder,
                                 uint32_t sparedProcessId)
{
    if (earlierFolder.empty() || SameFolderText(earlierFolder, installFolder)) {
        return;
    }
    const ProductIdentity& product = CurrentProduct();
    const std::wstring leftAlone = L"The earlier installation in " + earlierFolder + L" was left in place: ";
    try {
        const std::wstring marker = InstallManifestPath(earlierFolder, product.manifestPrefix);
        if (!PathExists(marker)) {
            return;  // removed already, by hand or by its own uninstall
        }
        // Spelled differently (a short name, a link), the recorded folder can
        // be the new one, or hold it, or lie inside it: its owned files could
        // then be the new installation's.
        const std::wstring earlier = ResolvedFolderPath(earlierFolder);
        const std::wstring later = ResolvedFolderPath(installFolder);
        if (earlier.empty() || later.empty()) {
            LogSetupWarning(leftAlone + L"the path of " + (earlier.empty() ? earlierFolder : installFolder) +
                            L" could not be resolved, so it cannot be told apart from " +
                            (earlier.empty() ? installFolder : earlierFolder));
            return;
        }
        if (IsSameOrInsideFolder(earlier, later) || IsSameOrInsideFolder(later, earlier)) {
            LogSetupWarning(leftAlone + L"it shares its folder with " + installFolder);
            return;
        }
        if (!ReadEarlierInstallation(earlierFolder, product).present) {
            return;
        }
        LogSetupLine(L"Removing the earlier installation in " + earlierFolder);
        // A setup program started from the earlier folder cannot remove its
        // own running image: that stops the removal with its error, and the
        // manifests stay for an uninstall of that folder.
        RunUninstallFlow(earlierFolder, sparedProcessId);
    } catch (const BootstrapException& failure) {
        LogSetupWarning(leftAlone + failure.Message());
    } catch (const std::exception& error) {
        LogSetupWarning(leftAlone + Utf8ToWideReplacing(error.what()));
    }
}

}  // namespace vidlark

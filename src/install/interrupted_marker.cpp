#include "install/interrupted_marker.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "install/installation_manifests.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>

namespace vidlark {

void FinishInterruptedMarker(const std::wstring& installFolder, const ProductIdentity& product)
{
    const std::wstring marker = InstallManifestPath(installFolder, product.manifestPrefix);
    const std::wstring partial = PartialManifestPath(marker);
    if (PathExists(marker) || !PathExists(partial)) {
        return;
    }
    std::string claimed;
    try {
        claimed = ManifestProduct(ReadJsonFile(partial));
    } catch (const BootstrapException&) {
        return;  // cannot be opened: the run that holds it is not done with it
    } catch (const nlohmann::json::exception&) {
        // Cut off while it was written: the files manifest, and every file,
        // come only after the marker is in place.
        if (!PathExists(FilesManifestPath(installFolder, product.manifestPrefix))) {
            LogSetupLine(L"Removing " + partial + L", left by an install stopped while it wrote it");
            if (!DeleteFileW(partial.c_str())) {
                LogSetupWarning(L"Could not remove " + partial + L": " + WindowsErrorText(GetLastError()));
            }
        }
        return;
    }
    if (claimed != WideToUtf8(product.displayName)) {
        return;
    }
    LogSetupLine(L"Putting the installation marker in place, as an install stopped before it did");
    if (!MoveFileExW(partial.c_str(), marker.c_str(), MOVEFILE_WRITE_THROUGH)) {
        ThrowLastError(L"Could not put " + marker + L" in place");
    }
}

}  // namespace vidlark

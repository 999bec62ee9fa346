/*
 * Keeps a setup run from putting an older version over a newer one. RefuseDowngrade asks
 * RecordedVersion for the version installed in each of two folders and compares it with this
 * program's own. The first newer one is logged and ends the run with a sentence in the chosen
 * language. A marker that fails to read counts as no version, so it blocks nothing.
 */
#include "install/downgrade_check.h"

#include "base/dotted_version.h"
#include "base/errors.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "install/installation_manifests.h"

#include <exception>

namespace vidlark {

std::wstring RecordedVersion(const std::wstring& installFolder)
{
    const ProductIdentity& product = CurrentProduct();
    try {
        const nlohmann::json marker = ReadJsonFile(InstallManifestPath(installFolder, product.manifestPrefix));
        // The marker's product name is UTF-8, so the display name is converted before the two are
        // compared.
        if (ManifestProduct(marker) != WideToUtf8(product.displayName)) {
            return {};
        }
        return Utf8ToWideReplacing(ManifestVersion(marker));
    } catch (const std::exception&) {
        return {};
    } catch (const BootstrapException&) {
        return {};
    }
}

std::wstring NewerVersionInstalledSentence(const std::wstring& installed, const std::wstring& offered,
                                           const std::wstring& language)
{
    // Only the exact text "ru" selects Russian; "ru-RU" would get the English sentence.
    if (language == L"ru") {
        return L"Уже установлена более новая версия Vidlark (" + installed + L"), а эта программа установки ставит " +
               offered + L". Чтобы установить более старую версию, сначала удалите новую.";
    }
    return L"A newer version of Vidlark (" + installed + L") is already installed, and this setup program installs " +
           offered + L". To install the older version, uninstall the newer one first.";
}

void RefuseDowngrade(const std::wstring& installFolder, const std::wstring& recordedFolder,
                     const std::wstring& language)
{
    const std::wstring& offered = CurrentProduct().version;
    for (const std::wstring* folder : {&installFolder, &recordedFolder}) {
        if (folder->empty()) {
            continue;
        }
        const std::wstring installed = RecordedVersion(*folder);
        const auto order = CompareDottedVersions(installed, offered);
        // With 2.1.0 installed and 2.0.5 offered the order is positive and the run stops. Equal
        // versions give 0 and pass, and versions that cannot be compared give no order at all.
        if (order && *order > 0) {
            LogSetupLine(L"The installation in " + *folder + L" is of version " + installed + L", newer than " +
                         offered);
            throw BootstrapException(NewerVersionInstalledSentence(installed, offered, language),
                                     NewerVersionInstalledExitCode);
        }
    }
}

}  // namespace vidlark

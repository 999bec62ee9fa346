#include "install/installation_manifests.h"

#include "base/errors.h"
#include "base/name_replacement.h"
#include "base/path_text.h"
#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vidlark {

// Joined as owned paths are, so that a manifest listed in its own files
// manifest is recognised by its text.
std::wstring InstallManifestPath(const std::wstring& installFolder, const std::wstring& manifestPrefix)
{
    return JoinPath(installFolder, manifestPrefix + L"-install.json");
}

std::wstring FilesManifestPath(const std::wstring& installFolder, const std::wstring& manifestPrefix)
{
    return JoinPath(installFolder, manifestPrefix + L"-files.json");
}

std::wstring PartialManifestPath(const std::wstring& manifestPath)
{
    return manifestPath + L".partial";
}

nlohmann::json MakeInstallManifest(const ProductIdentity& product)
{
    return {
        {"product", WideToUtf8(product.displayName)},
        {"version", WideToUtf8(product.version)},
    };
}

std::string ManifestProduct(const nlohmann::json& installManifest)
{
    return installManifest.value("product", std::string());
}

std::string ManifestVersion(const nlohmann::json& installManifest)
{
    return installManifest.value("version", std::string());
}

std::vector<std::string> FilesManifestEntries(const nlohmann::json& filesManifest)
{
    // The library's iteration is exactly the reading rule: elements of an
    // array, member values of an object in key order, a scalar as itself and
    // nothing for null.
    std::vector<std::string> entries;
    for (const nlohmann::json& entry : filesManifest) {
        entries.push_back(entry.get<std::string>());
    }
    return entries;
}

void WriteJsonFile(const std::wstring& path, const nlohmann::json& value)
{
    // Serialise first: a value the library refuses must not cost the name.
    const std::string text = value.dump(2, ' ', /* ensure_ascii */ false);

    // A new file under the name: a link or a second name of a user's file
    // there loses the name and keeps its data.
    const std::wstring failure = L"Could not write " + path;
    UniqueFileHandle file = CreateFileAfresh(path, GENERIC_WRITE, FILE_SHARE_READ);
    DWORD written = 0;
    if (!file ||
        !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, /* lpOverlapped */ nullptr) ||
        !CloseHandle(file.Release())) {
        ThrowLoggedLastError(failure);
    }
    if (written != text.size()) {
        LogSetupLine(failure + L": " + std::to_wstring(written) + L" of " + std::to_wstring(text.size()) +
                     L" bytes written");
        throw BootstrapException(failure);
    }
}

nlohmann::json ReadJsonFile(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in.is_open()) {
        throw BootstrapException(L"Installation manifest is missing: " + path);
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return nlohmann::json::parse(text);
}

}  // namespace vidlark

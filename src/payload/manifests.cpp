#include "payload/manifests.h"

#include "base/errors.h"
#include "base/path_text.h"
#include "base/text_conversion.h"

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
    // Serialise first: a value the library refuses must not truncate the file.
    const std::string text = value.dump(2, ' ', /* ensure_ascii */ false);

    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    if (out.is_open()) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
    }
    // A failed open, write or flush-on-close all leave the stream failed.
    if (out.fail()) {
        throw BootstrapException(L"Could not write " + path);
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

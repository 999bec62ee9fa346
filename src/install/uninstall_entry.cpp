#include "install/uninstall_entry.h"

#include "base/path_text.h"
#include "base/quote_argument.h"
#include "install/install_location.h"
#include "base/product_identity.h"
#include "base/registry_access.h"

namespace vidlark {

std::wstring UninstallEntryKey()
{
    return UninstallKeyPath + CurrentProduct().registryName;
}

std::vector<std::pair<std::wstring, std::wstring>> UninstallEntryValues(const std::wstring& installFolder)
{
    const ProductIdentity& product = CurrentProduct();
    const std::wstring setup = QuoteArgument(JoinPath(installFolder, product.setupFileName));
    const std::wstring folder = QuoteArgument(installFolder);
    const std::wstring uninstall = setup + L" --uninstall --dir " + folder;
    return {
        {L"DisplayName", product.displayName},
        {L"DisplayVersion", product.version},
        {L"Publisher", product.publisher},
        {L"InstallLocation", installFolder},
        {L"DisplayIcon", JoinPath(installFolder, product.executableName)},
        {L"UninstallString", uninstall},
        {L"QuietUninstallString", uninstall + L" --silent"},
        {L"ModifyPath", setup + L" --repair --dir " + folder},
    };
}

void WriteUninstallEntry(const std::wstring& installFolder)
{
    const std::wstring key = UninstallEntryKey();
    for (const auto& [name, text] : UninstallEntryValues(installFolder)) {
        WriteRegistryString(key, name.c_str(), text);
    }
}

}  // namespace vidlark

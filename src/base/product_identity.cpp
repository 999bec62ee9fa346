/*
 * Gathers the fixed product texts into two constant records, one for the current product and one
 * for the legacy one, so that code can be handed either through the same type.
 */
#include "base/product_identity.h"

#include "base/product_version.h"

#include <iterator>

namespace vidlark {

const ProductIdentity& CurrentProduct()
{
    // Built on the first call, which the language makes safe between threads; every caller then
    // shares this one object by reference.
    static const ProductIdentity product{
        .displayName = CurrentDisplayName,
        .registryName = CurrentRegistryName,
        .manifestPrefix = CurrentManifestPrefix,
        .executableName = CurrentExecutableName,
        .shortcutFileName = CurrentShortcutFileName,
        .setupFileName = CurrentSetupFileName,
        .version = ProductVersion,
        .publisher = CurrentPublisher,
        .hostNames = {std::begin(CurrentHostNames), std::end(CurrentHostNames)},
        .extensionOrigin = CurrentExtensionOrigin,
    };
    return product;
}

const ProductIdentity& LegacyProduct()
{
    // Code that takes either product must allow for the empty texts and the empty host list here.
    static const ProductIdentity product{
        .displayName = LegacyDisplayName,
        .registryName = LegacyRegistryName,
        .manifestPrefix = LegacyManifestPrefix,
        .executableName = LegacyExecutableName,
        .shortcutFileName = LegacyShortcutFileName,
        .setupFileName = {},
        .version = {},
        .publisher = {},
        .hostNames = {},
        .extensionOrigin = {},
    };
    return product;
}

}  // namespace vidlark

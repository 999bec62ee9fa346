#pragma once

#include "base/product_facts.h"

#include <string>
#include <vector>

namespace vidlark {

// The fixed texts that name one product. Fields that the legacy product
// does not have are empty.
struct ProductIdentity {
    std::wstring displayName;
    std::wstring registryName;
    std::wstring manifestPrefix;
    std::wstring executableName;
    std::wstring shortcutFileName;
    std::wstring setupFileName;
    std::wstring version;
    std::wstring publisher;
    std::vector<std::wstring> hostNames;
    std::wstring extensionOrigin;
};

const ProductIdentity& CurrentProduct();
const ProductIdentity& LegacyProduct();

}  // namespace vidlark

#include "base/product_identity.h"

namespace vidlark {

const ProductIdentity& CurrentProduct()
{
    static const ProductIdentity product{
        .displayName = L"Vidlark",
        .registryName = L"Vidlark",
        .manifestPrefix = L".vidlark",
        .executableName = L"Vidlark.exe",
        .shortcutFileName = L"Vidlark.lnk",
        .setupFileName = L"VidlarkSetup.exe",
        .version = L"1.6.49",
        .publisher = L"Orvanta",
        .hostNames = {L"com.orvanta.vidlark", L"com.orvanta.clip_subtitles"},
        .extensionOrigin = L"chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/",
    };
    return product;
}

const ProductIdentity& LegacyProduct()
{
    static const ProductIdentity product{
        .displayName = L"Orvanta Media Downloader",
        .registryName = L"OrvantaVurovUdizezariv",
        .manifestPrefix = L".orvanta-media-downloader",
        .executableName = L"OrvantaVurovUdizezariv.exe",
        .shortcutFileName = L"Orvanta Media Downloader.lnk",
        .setupFileName = {},
        .version = {},
        .publisher = {},
        .hostNames = {},
        .extensionOrigin = {},
    };
    return product;
}

}  // namespace vidlark

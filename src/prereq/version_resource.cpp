/*
 * Looks up one named string in a file's version resource. The whole resource is loaded into a
 * buffer, then the string is asked for under each listed translation in turn until one has text. A
 * file without a readable resource and a string that is not found both give an empty result.
 */
#include "prereq/version_resource.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace vidlark {

namespace {

// Laid over the resource's own translation array by a cast, so the size and order of the fields
// must stay as they are.
struct Translation {
    WORD language;
    WORD codePage;
};

// US English, Unicode: where a file that lists no translation keeps its strings.
constexpr Translation FallbackTranslation{0x0409, 0x04B0};

}  // namespace

std::wstring ReadVersionString(const std::wstring& filePath, const std::wstring& key)
{
    const DWORD size = GetFileVersionInfoSizeW(filePath.c_str(), /* lpdwHandle */ nullptr);
    if (size == 0) {
        return {};
    }
    std::vector<BYTE> block(size, 0);
    if (!GetFileVersionInfoW(filePath.c_str(), /* dwHandle */ 0, size, block.data())) {
        return {};
    }

    const Translation* translations = &FallbackTranslation;
    UINT translationBytes = sizeof(Translation);
    void* listed = nullptr;
    UINT listedBytes = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &listed, &listedBytes) && listed != nullptr &&
        listedBytes >= sizeof(Translation)) {
        translations = static_cast<const Translation*>(listed);
        translationBytes = listedBytes;
    }

    for (UINT i = 0; i < translationBytes / sizeof(Translation); ++i) {
        wchar_t query[160] = {};
        if (swprintf(query, std::size(query), L"\\StringFileInfo\\%04x%04x\\%ls", translations[i].language,
                     translations[i].codePage, key.c_str()) < 0) {
            continue;
        }
        void* value = nullptr;
        UINT length = 0;
        // The length counts the terminating null, so 1 means an empty string and the search goes
        // on to the next translation.
        if (VerQueryValueW(block.data(), query, &value, &length) && value != nullptr && length > 1) {
            return std::wstring(static_cast<const wchar_t*>(value));
        }
    }
    return {};
}

}  // namespace vidlark

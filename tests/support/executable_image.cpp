/*
 * Inspects an executable on disk without starting it: version strings come through the Windows
 * version API, the NT headers straight from the file's bytes. Both functions report missing data
 * as an empty or zeroed result, and neither keeps state between calls.
 */
#include "support/executable_image.h"

#include "support/temp_folder.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace vidlark::test {

std::wstring ReadVersionString(const std::wstring& file, const std::wstring& name, const std::wstring& block)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), /* dwHandle */ 0, size, data.data())) {
        return {};
    }
    std::wstring language = block;
    if (language.empty()) {
        struct Translation {
            WORD language;
            WORD codePage;
        };
        // VerQueryValueW returns pointers into `data`, so the buffer must outlive their use.
        Translation* translations = nullptr;
        UINT translationsSize = 0;
        if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                            &translationsSize) ||
            translationsSize < sizeof(Translation)) {
            return {};
        }
        wchar_t text[16];
        // Four hex digits each: language 0x0409 with code page 0x04b0 gives "040904b0".
        swprintf(text, 16, L"%04x%04x", translations->language, translations->codePage);
        language = text;
    }
    const std::wstring query = L"\\StringFileInfo\\" + language + L"\\" + name;
    wchar_t* value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &valueLength) ||
        valueLength == 0) {
        return {};
    }
    // The reported length can include the terminating null; wcsnlen drops it and never reads past
    // the value.
    return std::wstring(value, wcsnlen(value, valueLength));
}

IMAGE_NT_HEADERS64 ReadNtHeaders(const std::wstring& file)
{
    IMAGE_NT_HEADERS64 nt{};
    const std::string image = ReadFileBytes(file);
    IMAGE_DOS_HEADER dos{};
    if (image.size() < sizeof(dos)) {
        return nt;
    }
    std::memcpy(&dos, image.data(), sizeof(dos));
    // The sign is checked before the cast: -8 would wrap around, and adding the 264 header bytes
    // would give 256, letting a small file pass the size check.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        image.size() < static_cast<size_t>(dos.e_lfanew) + sizeof(nt)) {
        return nt;
    }
    std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof(nt));
    return nt;
}

}  // namespace vidlark::test

#include "base/registry_access.h"

#include "base/errors.h"
#include "base/unique_handle.h"

#include <vector>

namespace vidlark {

std::wstring ReadRegistryString(HKEY root, const std::wstring& subkey, const wchar_t* valueName)
{
    constexpr DWORD BufferBytes = 65536;
    std::vector<wchar_t> buffer(BufferBytes / sizeof(wchar_t), L'\0');
    DWORD size = BufferBytes;
    if (RegGetValueW(root, subkey.c_str(), valueName, RRF_RT_REG_SZ, /* pdwType */ nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return std::wstring(buffer.data());
}

void WriteRegistryString(const std::wstring& subkey, const wchar_t* valueName, const std::wstring& text)
{
    UniqueRegistryKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), /* Reserved */ 0, /* lpClass */ nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, /* lpSecurityAttributes */ nullptr, key.Put(),
                        /* lpdwDisposition */ nullptr) != ERROR_SUCCESS) {
        throw BootstrapException(L"Could not create installation registry entry.");
    }
    const LSTATUS status =
        RegSetValueExW(key.Get(), valueName, /* Reserved */ 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    key.Reset();
    if (status != ERROR_SUCCESS) {
        throw BootstrapException(L"Could not write installation registry entry.");
    }
}

}  // namespace vidlark

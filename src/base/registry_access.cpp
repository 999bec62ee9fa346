/*
 * Reads, writes and deletes registry data in single calls that keep no key open afterwards.
 * Reading takes any root, while writing and deleting stay under HKEY_CURRENT_USER. Both kinds of
 * write go through WriteRegistryValue, which throws on failure; both deletions pass their status
 * to WarnIfDeletionFailed, which at most logs.
 */
#include "base/registry_access.h"

#include "base/errors.h"
#include "base/setup_log.h"
#include "base/unique_handle.h"

#include <vector>

namespace vidlark {

namespace {

std::wstring CurrentUserKeyText(const std::wstring& subkey)
{
    return L"HKEY_CURRENT_USER\\" + subkey;
}

void WarnIfDeletionFailed(LSTATUS status, const std::wstring& subkey)
{
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        LogSetupWarning(RegistryFailureText(L"A registry key was left:", CurrentUserKeyText(subkey), status));
    }
}

}  // namespace

std::wstring ReadRegistryString(HKEY root, const std::wstring& subkey, const wchar_t* valueName)
{
    // RegGetValueW counts in bytes, the vector in characters: 65536 bytes are 32768 characters,
    // terminating null included.
    constexpr DWORD BufferBytes = 65536;
    std::vector<wchar_t> buffer(BufferBytes / sizeof(wchar_t), L'\0');
    DWORD size = BufferBytes;
    if (RegGetValueW(root, subkey.c_str(), valueName, RRF_RT_REG_SZ, /* pdwType */ nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    // RegGetValueW makes sure of the terminating null. The text ends at the first null, and a
    // value that is stored empty looks the same as a missing one.
    return std::wstring(buffer.data());
}

namespace {

void WriteRegistryValue(const std::wstring& subkey, const wchar_t* valueName, DWORD type, const BYTE* data,
                        DWORD size)
{
    UniqueRegistryKey key;
    // Opens the key when it exists already, so its other values stay.
    const LSTATUS created =
        RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), /* Reserved */ 0, /* lpClass */ nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, /* lpSecurityAttributes */ nullptr, key.Put(),
                        /* lpdwDisposition */ nullptr);
    if (created != ERROR_SUCCESS) {
        ThrowRegistryError(L"Could not create installation registry entry.", CurrentUserKeyText(subkey), created);
    }
    const LSTATUS written = RegSetValueExW(key.Get(), valueName, /* Reserved */ 0, type, data, size);
    // The write's status is held in its own variable, so closing the key first cannot change what
    // is reported.
    key.Reset();
    if (written != ERROR_SUCCESS) {
        // A null name stands for the key's default value, which has no name to show in the
        // message.
        const std::wstring value = valueName != nullptr ? valueName : L"(Default)";
        ThrowRegistryError(L"Could not write installation registry entry.",
                           CurrentUserKeyText(subkey) + L", value " + value, written);
    }
}

}  // namespace

void WriteRegistryString(const std::wstring& subkey, const wchar_t* valueName, const std::wstring& text)
{
    // The size is in bytes and must count the terminating null: "en" is written as 6 bytes.
    WriteRegistryValue(subkey, valueName, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void WriteRegistryDword(const std::wstring& subkey, const wchar_t* valueName, DWORD value)
{
    WriteRegistryValue(subkey, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void DeleteRegistryTree(const std::wstring& subkey)
{
    WarnIfDeletionFailed(RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str()), subkey);
}

void DeleteRegistryKey(const std::wstring& subkey)
{
    // RegDeleteKeyW refuses a key that has subkeys, so such a key stays whole and leaves a
    // warning.
    WarnIfDeletionFailed(RegDeleteKeyW(HKEY_CURRENT_USER, subkey.c_str()), subkey);
}

}  // namespace vidlark

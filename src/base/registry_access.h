#pragma once

#include <windows.h>

#include <string>

namespace vidlark {

// The REG_SZ value's text, or empty on any failure (missing, other type, too long).
std::wstring ReadRegistryString(HKEY root, const std::wstring& subkey, const wchar_t* valueName);

// Writes a REG_SZ value under HKEY_CURRENT_USER, creating missing keys on the path.
void WriteRegistryString(const std::wstring& subkey, const wchar_t* valueName, const std::wstring& text);

// Writes a REG_DWORD value the same way, with the same messages.
void WriteRegistryDword(const std::wstring& subkey, const wchar_t* valueName, DWORD value);

// Remove a key under HKEY_CURRENT_USER: the tree, or the key alone when it
// has no subkeys. Every caller can live with a key left behind, so a failure
// never stops a run; it leaves a warning with its cause in the setup log. A
// key that is not there is no failure.
void DeleteRegistryTree(const std::wstring& subkey);
void DeleteRegistryKey(const std::wstring& subkey);

}  // namespace vidlark

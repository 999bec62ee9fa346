#pragma once

#include <windows.h>

#include <string>

namespace vidlark {

// The REG_SZ value's text, or empty on any failure (missing, other type, too long).
std::wstring ReadRegistryString(HKEY root, const std::wstring& subkey, const wchar_t* valueName);

// Writes a REG_SZ value under HKEY_CURRENT_USER, creating missing keys on the path.
void WriteRegistryString(const std::wstring& subkey, const wchar_t* valueName, const std::wstring& text);

}  // namespace vidlark

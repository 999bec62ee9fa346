#pragma once

#include <string>

namespace vidlark {

// Creates or replaces a shell link to `target`, working in the target's folder
// and showing its first icon; creates the link's folder when missing. Needs a
// COM apartment on the calling thread.
void CreateShortcut(const std::wstring& linkPath, const std::wstring& target);

// The target path a link file holds; empty when there is no readable link.
// Needs a COM apartment on the calling thread.
std::wstring ShortcutTarget(const std::wstring& linkPath);

// Removes the link file; a missing one is no error. Its folder always stays.
void RemoveShortcut(const std::wstring& linkPath);

// Where a product's desktop and Start-menu links lie.
std::wstring DesktopShortcutPath(const std::wstring& shortcutFileName);
std::wstring StartMenuShortcutPath(const std::wstring& folderName, const std::wstring& shortcutFileName);

}  // namespace vidlark

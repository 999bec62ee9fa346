#include "install/shortcuts.h"

#include "base/errors.h"
#include "base/path_text.h"
#include "base/shell_folder.h"
#include "base/unique_handle.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>

namespace vidlark {

void CreateShortcut(const std::wstring& linkPath, const std::wstring& target)
{
    const std::filesystem::path link(linkPath);
    std::filesystem::create_directories(link.parent_path());

    UniqueComPointer<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, /* pUnkOuter */ nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(shellLink.Put())))) {
        throw BootstrapException(L"Could not create shortcut.");
    }
    shellLink.Get()->SetPath(target.c_str());
    shellLink.Get()->SetWorkingDirectory(std::filesystem::path(target).parent_path().c_str());
    shellLink.Get()->SetIconLocation(target.c_str(), 0);

    UniqueComPointer<IPersistFile> file;
    if (FAILED(shellLink.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
        FAILED(file.Get()->Save(linkPath.c_str(), /* fRemember */ TRUE))) {
        throw BootstrapException(L"Could not save shortcut.");
    }
}

std::wstring ShortcutTarget(const std::wstring& linkPath)
{
    UniqueComPointer<IShellLinkW> shellLink;
    UniqueComPointer<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, /* pUnkOuter */ nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(shellLink.Put()))) ||
        FAILED(shellLink.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
        FAILED(file.Get()->Load(linkPath.c_str(), STGM_READ))) {
        return {};
    }
    // Through the item list: the link's plain path text may be kept in the
    // ANSI code page only, which loses letters outside it.
    PIDLIST_ABSOLUTE items = nullptr;
    if (FAILED(shellLink.Get()->GetIDList(&items)) || items == nullptr) {
        return {};
    }
    wchar_t target[MAX_PATH] = {};
    const BOOL converted = SHGetPathFromIDListW(items, target);
    CoTaskMemFree(items);
    return converted ? std::wstring(target) : std::wstring();
}

void RemoveShortcut(const std::wstring& linkPath)
{
    std::filesystem::remove(linkPath);
}

std::wstring DesktopShortcutPath(const std::wstring& shortcutFileName)
{
    return JoinPath(GetShellFolderPath(CSIDL_DESKTOPDIRECTORY), shortcutFileName);
}

std::wstring StartMenuShortcutPath(const std::wstring& folderName, const std::wstring& shortcutFileName)
{
    return JoinPath(JoinPath(GetShellFolderPath(CSIDL_PROGRAMS), folderName), shortcutFileName);
}

}  // namespace vidlark

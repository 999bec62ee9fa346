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

    // A link whose target, folder or icon was refused would be saved all the
    // same and open nothing, or the wrong thing: the setters count as the making.
    const auto checkMade = [&](HRESULT result) {
        if (FAILED(result)) {
            ThrowComError(L"Could not create shortcut.", linkPath, result);
        }
    };
    UniqueComPointer<IShellLinkW> shellLink;
    checkMade(CoCreateInstance(CLSID_ShellLink, /* pUnkOuter */ nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(shellLink.Put())));
    checkMade(shellLink.Get()->SetPath(target.c_str()));
    checkMade(shellLink.Get()->SetWorkingDirectory(std::filesystem::path(target).parent_path().c_str()));
    checkMade(shellLink.Get()->SetIconLocation(target.c_str(), /* iIcon */ 0));

    UniqueComPointer<IPersistFile> file;
    HRESULT saved = shellLink.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()));
    if (SUCCEEDED(saved)) {
        saved = file.Get()->Save(linkPath.c_str(), /* fRemember */ TRUE);
    }
    if (FAILED(saved)) {
        ThrowComError(L"Could not save shortcut.", linkPath, saved);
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
    UniqueCoTaskMemory<PIDLIST_ABSOLUTE> items;
    if (FAILED(shellLink.Get()->GetIDList(items.Put())) || !items) {
        return {};
    }
    wchar_t target[MAX_PATH] = {};
    return SHGetPathFromIDListW(items.Get(), target) ? std::wstring(target) : std::wstring();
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

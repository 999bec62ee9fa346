#include "ui/folder_dialog.h"

#include "base/path_text.h"
#include "base/unique_handle.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <exception>
#include <iterator>
#include <string_view>

namespace vidlark {
namespace {

bool IsExistingFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL CALLBACK FindTreeView(HWND child, LPARAM found)
{
    wchar_t className[32] = {};
    GetClassNameW(child, className, static_cast<int>(std::size(className)));
    if (std::wstring_view(className) != WC_TREEVIEWW) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// Wine's dialog shrinks its tree when it lays itself out, after the start
// folder was selected, and does not scroll again: the selected folder sat
// below the visible rows. The timer fires once the dialog is laid out; where
// the row is in view already, nothing moves.
void CALLBACK ShowSelectedFolder(HWND dialog, UINT /* message */, UINT_PTR timer, DWORD /* time */)
{
    KillTimer(dialog, timer);
    HWND tree = nullptr;
    EnumChildWindows(dialog, FindTreeView, reinterpret_cast<LPARAM>(&tree));
    if (tree != nullptr) {
        TreeView_EnsureVisible(tree, TreeView_GetSelection(tree));
    }
}

// The dialog's own start is the desktop; once it is ready, it is moved to
// the folder that `data` names. Wine's dialog, asked only to select a folder
// that was made shortly before, stops part of the way down the tree (at the
// user's profile, or the desktop); expanding the tree to the folder first
// makes the selection reach it. On Windows the expansion is only what the
// selection would do anyway.
int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM /* lParam */, LPARAM data)
{
    if (message == BFFM_INITIALIZED && data != 0) {
        SendMessageW(dialog, BFFM_SETEXPANDED, /* path, not an item list */ TRUE, data);
        SendMessageW(dialog, BFFM_SETSELECTIONW, /* path, not an item list */ TRUE, data);
        // An identifier of the dialog's own timers (small numbers) would be
        // replaced by this one; an address is none of them.
        SetTimer(dialog, reinterpret_cast<UINT_PTR>(&ShowSelectedFolder), /* uElapse */ 0, ShowSelectedFolder);
    }
    return 0;
}

}  // namespace

std::wstring DialogStartFolder(const std::wstring& boxText, const std::function<bool(const std::wstring&)>& isFolder)
{
    if (!IsFullPath(boxText)) {
        return {};
    }
    std::wstring candidate;
    try {
        candidate = WithoutTrailingSeparators(FullPathName(boxText));
    } catch (const std::exception&) {
        return {};
    }
    for (;;) {
        if (isFolder(candidate)) {
            return candidate;
        }
        std::wstring parent = ParentPath(candidate);
        if (parent == candidate) {
            return {};
        }
        candidate = std::move(parent);
    }
}

void BrowseForFolder(UiState& state)
{
    std::wstring boxText(static_cast<size_t>(GetWindowTextLengthW(state.folderEdit)) + 1, L'\0');
    boxText.resize(static_cast<size_t>(GetWindowTextW(state.folderEdit, boxText.data(), static_cast<int>(boxText.size()))));
    const std::wstring start = DialogStartFolder(boxText, IsExistingFolder);

    BROWSEINFOW browse{};
    browse.hwndOwner = state.window;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    if (!start.empty()) {
        browse.lpfn = SelectStartFolder;
        browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
    }

    // The dialog needs an apartment on this thread, for as long as it is open.
    const HRESULT apartment = CoInitializeEx(/* pvReserved */ nullptr, COINIT_APARTMENTTHREADED);
    ScopeExit leaveApartment([apartment] {
        if (SUCCEEDED(apartment)) {
            CoUninitialize();
        }
    });
    const UniqueCoTaskMemory<PIDLIST_ABSOLUTE> chosen(SHBrowseForFolderW(&browse));
    if (!chosen) {
        return;
    }
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen.Get(), path)) {
        SetWindowTextW(state.folderEdit, path);
    }
}

}  // namespace vidlark

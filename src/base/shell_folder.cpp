/*
 * Asks the shell for a CSIDL folder's current path, not its default one, and passes a failing
 * HRESULT on with the CSIDL number.
 */
#include "base/shell_folder.h"

#include "base/errors.h"

#include <shlobj.h>
#include <windows.h>

namespace vidlark {

std::wstring GetShellFolderPath(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathW(/* hwnd */ nullptr, csidl, /* hToken */ nullptr, SHGFP_TYPE_CURRENT, buffer);
    if (FAILED(result)) {
        ThrowComError(L"Could not locate the Windows user directory.", L"CSIDL " + std::to_wstring(csidl), result);
    }
    return buffer;
}

}  // namespace vidlark

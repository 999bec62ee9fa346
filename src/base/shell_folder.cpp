#include "base/shell_folder.h"

#include "base/errors.h"

#include <shlobj.h>
#include <windows.h>

namespace vidlark {

std::wstring GetShellFolderPath(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(/* hwnd */ nullptr, csidl, /* hToken */ nullptr, SHGFP_TYPE_CURRENT, buffer))) {
        throw BootstrapException(L"Could not locate the Windows user directory.");
    }
    return buffer;
}

}  // namespace vidlark

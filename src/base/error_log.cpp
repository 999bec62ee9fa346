#include "base/error_log.h"

#include "base/log_file.h"
#include "base/product_identity.h"
#include "base/unique_handle.h"

#include <windows.h>

namespace vidlark {

void WriteErrorLog(const std::wstring& message)
{
    const std::wstring folder = LogFolderPath();
    if (folder.empty()) {
        return;
    }
    // Replaced whole, but never through a link: creating it "always" would
    // empty whatever file a link at its name leads to.
    UniqueFileHandle file = OpenLogFile(folder + ErrorLogName, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ);
    if (!file || !SetEndOfFile(file.Get())) {
        return;
    }
    const wchar_t byteOrderMark = 0xFEFF;
    DWORD written = 0;
    WriteFile(file.Get(), &byteOrderMark, sizeof(byteOrderMark), &written, nullptr);
    WriteFile(file.Get(), message.data(), static_cast<DWORD>(message.size() * sizeof(wchar_t)), &written, nullptr);
}

}  // namespace vidlark

/*
 * Turns Windows error codes into readable text, and throws the calling thread's last error as a
 * BootstrapException that starts with the caller's context.
 */
#include "bootstrap/errors.h"

#include <windows.h>

#include <cwctype>

namespace vidlark {

std::wstring WindowsErrorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer here, hence the cast;
    // LocalFree gives it back.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        /* lpSource */ nullptr, code, /* dwLanguageId */ 0, reinterpret_cast<wchar_t*>(&buffer),
        /* nSize */ 0, /* Arguments */ nullptr);

    std::wstring text;
    if (length != 0 && buffer != nullptr) {
        text.assign(buffer, length);
    } else {
        text = L"Windows error " + std::to_wstring(static_cast<unsigned long>(code));
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // System messages usually end in a line break, which would otherwise end up inside the
    // caller's message.
    while (!text.empty() && std::iswspace(text.back())) {
        text.pop_back();
    }
    return text;
}

void ThrowLastError(const std::wstring& context)
{
    // Read first: building the text may change the thread's last error.
    const DWORD code = GetLastError();
    throw BootstrapException(context + L": " + WindowsErrorText(code));
}

}  // namespace vidlark

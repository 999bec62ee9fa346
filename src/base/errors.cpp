#include "base/errors.h"

#include "base/setup_log.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include <windows.h>
#include <winhttp.h>

#include <cwchar>
#include <cwctype>
#include <exception>
#include <iterator>

namespace vidlark {

namespace {

bool IsHttpClientError(unsigned long code)
{
    return code >= WINHTTP_ERROR_BASE && code < WINHTTP_ERROR_BASE + 200;
}

// The HTTP client keeps the texts of its own codes in its own message table,
// not in the system's. Only the copy in the system folder is asked: a
// winhttp.dll planted beside the setup program must not be loaded by it.
HMODULE HttpClientMessages()
{
    static const HMODULE winhttp = LoadLibraryExW(L"winhttp.dll", /* hFile */ nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return winhttp;
}

// Used where neither table has a text (Wine's client has none): the user
// should still read why the download failed, not just a number.
const wchar_t* OwnHttpClientText(unsigned long code)
{
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
        return L"The server did not answer in time";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return L"The server name could not be resolved; check the internet connection";
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return L"No connection to the server could be made";
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return L"The connection to the server was reset or ended abnormally";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        return L"The server's certificate has expired or is not yet valid";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        return L"The server's certificate was issued for another name";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
        return L"The server's certificate is not issued by a trusted authority";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return L"The server's certificate has been revoked";
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
        return L"The server's certificate is invalid";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        return L"The server sent an invalid response";
    case ERROR_WINHTTP_REDIRECT_FAILED:
        return L"The server redirected the download to an address that is not allowed";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return L"No secure connection to the server could be made";
    case ERROR_WINHTTP_SECURE_FAILURE:
        return L"The server's certificate could not be verified";
    default:
        return nullptr;
    }
}

std::wstring MessageTableText(unsigned long code)
{
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    HMODULE module = nullptr;
    if (IsHttpClientError(code)) {
        module = HttpClientMessages();
        if (module != nullptr) {
            // The module's table first, then the system's.
            flags |= FORMAT_MESSAGE_FROM_HMODULE;
        }
    }
    UniqueLocalMemory<wchar_t*> buffer;
    const DWORD length = FormatMessageW(flags, /* lpSource */ module, code, /* dwLanguageId */ 0,
                                        reinterpret_cast<wchar_t*>(buffer.Put()), /* nSize */ 0,
                                        /* Arguments */ nullptr);
    std::wstring text;
    if (length != 0 && buffer) {
        text.assign(buffer.Get(), length);
    }
    return text;
}

}  // namespace

std::wstring WindowsErrorText(unsigned long code)
{
    std::wstring text = MessageTableText(code);
    if (text.empty()) {
        const wchar_t* own = IsHttpClientError(code) ? OwnHttpClientText(code) : nullptr;
        if (own != nullptr) {
            text = std::wstring(own) + L" (network error " + std::to_wstring(code) + L").";
        } else {
            text = L"Windows error " + std::to_wstring(static_cast<unsigned long>(code));
        }
    }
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

std::wstring RegistryFailureText(const std::wstring& message, const std::wstring& key, long status)
{
    const auto code = static_cast<unsigned long>(status);
    return message + L" " + key + L": error " + std::to_wstring(code) + L": " + WindowsErrorText(code);
}

std::wstring ComFailureText(const std::wstring& message, const std::wstring& path, long result)
{
    wchar_t hex[11] = {};
    std::swprintf(hex, std::size(hex), L"0x%08lX", static_cast<unsigned long>(result));
    // A wrapped Windows error has its text under its own code; the system's
    // table knows few HRESULTs by their full value.
    const bool wrapsWindowsError = HRESULT_FACILITY(result) == FACILITY_WIN32;
    const auto code = static_cast<unsigned long>(wrapsWindowsError ? HRESULT_CODE(result) : result);
    return message + L" " + path + L": HRESULT " + hex + L": " + WindowsErrorText(code);
}

std::wstring CurrentExceptionText()
{
    try {
        throw;
    } catch (const BootstrapException& failure) {
        return failure.Message();
    } catch (const std::exception& failure) {
        return Utf8ToWideReplacing(failure.what());
    } catch (...) {
        return L"an exception of unknown type";
    }
}

std::wstring WindowsFailureText(const std::wstring& message, unsigned long code)
{
    return message + L": error " + std::to_wstring(code) + L": " + WindowsErrorText(code);
}

void ThrowLoggedWindowsError(const std::wstring& message, unsigned long code)
{
    LogSetupLine(WindowsFailureText(message, code));
    throw BootstrapException(message);
}

void ThrowLoggedLastError(const std::wstring& message)
{
    // Read first: building the text may change the thread's last error.
    ThrowLoggedWindowsError(message, GetLastError());
}

void ThrowLoggedStatus(const std::wstring& message, long status)
{
    wchar_t hex[11] = {};
    std::swprintf(hex, std::size(hex), L"0x%08lX", static_cast<unsigned long>(status));
    LogSetupLine(message + L": status " + hex);
    throw BootstrapException(message);
}

void ThrowRegistryError(const std::wstring& message, const std::wstring& key, long status)
{
    LogSetupLine(RegistryFailureText(message, key, status));
    throw BootstrapException(message);
}

void ThrowComError(const std::wstring& message, const std::wstring& path, long result)
{
    LogSetupLine(ComFailureText(message, path, result));
    throw BootstrapException(message);
}

}  // namespace vidlark

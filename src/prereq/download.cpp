/*
 * Downloads one HTTPS resource to a file with synchronous WinHTTP calls. DownloadFile splits the
 * URL, opens session, connection and request in that order, checks the status, and then copies the
 * body chunk by chunk. Each handle depends on the one before it, so their declaration order
 * matters for closing as well. Failures leave as exceptions, and a file already begun stays on
 * disk for the caller to remove. ParseContentLength and DownloadPercent serve only the progress
 * figures and never decide whether the download succeeded.
 */
#include "prereq/download.h"

#include "base/errors.h"
#include "base/product_version.h"
#include "base/unique_handle.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <vector>

namespace vidlark {

namespace {

// Applied separately to resolving, connecting, sending and receiving, so a download may take far
// longer than 30 seconds in total as long as no single step stalls.
constexpr int TimeoutMs = 30000;
constexpr DWORD TransferBufferSize = 131072;

// Owned copies of the URL's pieces, because WinHTTP wants terminated strings and the cracked
// components are only pointer and length.
struct UrlParts {
    std::wstring host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
    std::wstring requestPath;
};

// Wine's own WinHTTP loads crypt32 by name on its first secure connection,
// through a search that still includes the setup program's folder. Loaded
// from the system folder beforehand, that copy is the one it gets.
void LoadCertificateLibraryFromSystemFolder()
{
    static const HMODULE crypt32 = LoadLibraryExW(L"crypt32.dll", /* hFile */ nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    (void)crypt32;
}

// Splits the URL into what WinHttpConnect and WinHttpOpenRequest take separately. Any scheme other
// than HTTPS is rejected with the same message as a malformed URL.
UrlParts CrackHttpsUrl(const std::wstring& url)
{
    URL_COMPONENTS components{};
    components.dwStructSize = sizeof(components);
    // Non-zero lengths with null pointers ask for pointers into `url`.
    components.dwSchemeLength = DWORD(-1);
    components.dwHostNameLength = DWORD(-1);
    components.dwUrlPathLength = DWORD(-1);
    components.dwExtraInfoLength = DWORD(-1);
    if (!WinHttpCrackUrl(url.c_str(), /* dwUrlLength */ 0, /* dwFlags */ 0, &components) ||
        components.nScheme != INTERNET_SCHEME_HTTPS) {
        throw BootstrapException(L"The prerequisite download URL is invalid.");
    }
    UrlParts parts;
    // The pointers lead into `url` and are not terminated at the end of the component, so each
    // copy must use the reported length.
    parts.host.assign(components.lpszHostName, components.dwHostNameLength);
    parts.port = components.nPort;
    parts.requestPath.assign(components.lpszUrlPath, components.dwUrlPathLength);
    // The extra info is the query part, such as "?a=1". It has to travel with the path, or the
    // server would receive a different request.
    if (components.dwExtraInfoLength != 0) {
        parts.requestPath.append(components.lpszExtraInfo, components.dwExtraInfoLength);
    }
    return parts;
}

}  // namespace

// Stops at the first character that is not a digit: "1024 bytes" gives 1024, while "" and "x1"
// give 0. DownloadFile takes 0 as an unknown length and then reports no progress.
unsigned long long ParseContentLength(const std::wstring& header)
{
    unsigned long long value = 0;
    for (const wchar_t c : header) {
        if (c < L'0' || c > L'9') {
            break;
        }
        // For "205" the value goes 2, 20, 205.
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value;
}

int DownloadPercent(unsigned long long received, unsigned long long length)
{
    // `length` must not be zero, which DownloadFile checks before calling. 30 of 120 bytes give
    // 3000 / 120 = 25; the cap matters when more bytes arrive than were announced.
    return static_cast<int>(std::min<unsigned long long>(received * 100 / length, 100));
}

void DownloadFile(const std::wstring& url, const std::wstring& destinationPath, const PercentCallback& progress)
{
    const UrlParts parts = CrackHttpsUrl(url);

    LoadCertificateLibraryFromSystemFolder();
    UniqueHttpHandle session(WinHttpOpen(SetupUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                         WINHTTP_NO_PROXY_BYPASS, /* dwFlags */ 0));
    if (!session) {
        ThrowLastError(L"Could not initialize the network connection");
    }
    // Set on the session before the connection and request are made, so that both inherit the
    // limits.
    WinHttpSetTimeouts(session.Get(), TimeoutMs, TimeoutMs, TimeoutMs, TimeoutMs);

    UniqueHttpHandle connection(WinHttpConnect(session.Get(), parts.host.c_str(), parts.port, /* dwReserved */ 0));
    if (!connection) {
        ThrowLastError(L"Could not connect to the Microsoft download server");
    }
    // WINHTTP_FLAG_SECURE is what turns on TLS; the HTTPS port alone would not.
    UniqueHttpHandle request(WinHttpOpenRequest(connection.Get(), L"GET", parts.requestPath.c_str(),
                                                /* pwszVersion */ nullptr, WINHTTP_NO_REFERER,
                                                WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!request) {
        ThrowLastError(L"Could not create the prerequisite download request");
    }
    if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            /* dwTotalLength */ 0, /* dwContext */ 0) ||
        !WinHttpReceiveResponse(request.Get(), /* lpReserved */ nullptr)) {
        ThrowLastError(L"Could not download the Microsoft prerequisite");
    }

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX)) {
        // An unreadable status becomes 0, which the range check below rejects like any other
        // status outside 200 to 299.
        status = 0;
    }
    if (status < 200 || status > 299) {
        throw BootstrapException(L"The Microsoft download server returned HTTP " + std::to_wstring(status) + L".");
    }

    wchar_t lengthText[64] = {};
    // WinHTTP counts this size in bytes, not characters, hence sizeof on the whole array.
    DWORD lengthSize = sizeof(lengthText);
    unsigned long long length = 0;
    // A missing header is no error: the length stays 0 and the body is still downloaded.
    if (WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, lengthText,
                            &lengthSize, WINHTTP_NO_HEADER_INDEX)) {
        length = ParseContentLength(lengthText);
    }

    // Only now, with a good status, is the destination created or truncated.
    UniqueFileHandle file(CreateFileW(destinationPath.c_str(), GENERIC_WRITE, /* dwShareMode */ 0,
                                      /* lpSecurityAttributes */ nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, /* hTemplateFile */ nullptr));
    if (!file) {
        ThrowLastError(L"Could not create the prerequisite download file");
    }

    std::vector<BYTE> buffer(TransferBufferSize, 0);
    unsigned long long total = 0;
    for (;;) {
        DWORD received = 0;
        if (!WinHttpReadData(request.Get(), buffer.data(), TransferBufferSize, &received)) {
            ThrowLastError(L"The prerequisite download was interrupted");
        }
        // A successful read of zero bytes marks the end of the response.
        if (received == 0) {
            break;
        }
        DWORD written = 0;
        if (!WriteFile(file.Get(), buffer.data(), received, &written, /* lpOverlapped */ nullptr) ||
            written != received) {
            ThrowLastError(L"Could not save the prerequisite download");
        }
        total += received;
        // Skips the report when the length is unknown, which also keeps the division in
        // DownloadPercent from dividing by zero. With a known length the callback is called
        // unchecked, so the caller must supply one.
        if (length != 0) {
            progress(DownloadPercent(total, length));
        }
    }
    // Asks Windows to push cached data to disk before the file is closed. The result is ignored,
    // so a failed flush does not fail the download.
    FlushFileBuffers(file.Get());
    // The file closes before the request, the connection and the session,
    // which close in that order as the owners leave scope in reverse.
}

}  // namespace vidlark

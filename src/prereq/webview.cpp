/*
 * Finds out from the registry whether the WebView2 runtime is present and, if not, downloads its
 * bootstrapper, checks it and runs it. The check lies between download and start, so a file that
 * fails it is not run. A failed check or installation ends in a BootstrapException.
 */
#include "prereq/webview.h"

#include "base/errors.h"
#include "base/path_text.h"
#include "base/registry_access.h"
#include "prereq/download.h"
#include "prereq/download_settings.h"
#include "prereq/installer_run.h"
#include "prereq/installer_verification.h"
#include "prereq/version_resource.h"

#include <windows.h>

namespace vidlark {

namespace {

constexpr wchar_t ClientKey[] = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t DownloadingText[] = L"Downloading Microsoft WebView2...";

}  // namespace

bool IsWebViewInstalled()
{
    // The runtime registers per user or per machine, and on 64-bit Windows a 32-bit program's
    // machine-wide keys lie under WOW6432Node. One usable entry is enough.
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const wchar_t* prefix : {L"Software\\", L"Software\\WOW6432Node\\"}) {
            const std::wstring version = ReadRegistryString(root, prefix + std::wstring(ClientKey), L"pv");
            // "0.0.0.0" is left behind by an uninstalled runtime.
            if (!version.empty() && version != L"0.0.0.0") {
                return true;
            }
        }
    }
    return false;
}

void EnsureWebView(const std::wstring& downloadFolder, const ProgressCallback& progress)
{
    if (IsWebViewInstalled()) {
        return;
    }
    const std::wstring bootstrapperPath = JoinPath(downloadFolder, WebViewBootstrapperFileName);
    const auto report = [&](int percent) {
        if (progress) {
            progress(percent, DownloadingText);
        }
    };
    report(78);
    // The download's 0 to 100 is squeezed into 78 to 88 of the whole bar: 55 gives 55 / 10 + 78 =
    // 83.
    DownloadFile(WebViewDownloadUrl(), bootstrapperPath, [&](int percent) { report(percent / 10 + 78); });

    // Exact comparisons, letter case included: the publisher is judged by
    // these strings, the signature only proves the file is intact.
    if (!HasValidSignature(bootstrapperPath) ||
        ReadVersionString(bootstrapperPath, L"CompanyName") != L"Microsoft Corporation" ||
        ReadVersionString(bootstrapperPath, L"ProductName") != L"Microsoft Edge Update") {
        throw BootstrapException(L"Microsoft WebView2 installer signature or product is invalid.");
    }

    const unsigned long exitCode = RunSetupProgram(bootstrapperPath, L"/silent /install");
    // 3010 means success with a restart still needed. The registry is read again because an exit
    // code alone does not show that the runtime is registered.
    if ((exitCode != 0 && exitCode != 3010) || !IsWebViewInstalled()) {
        throw BootstrapException(L"WebView2 installation failed. Retry setup.");
    }
}

}  // namespace vidlark

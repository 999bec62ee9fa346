/*
 * Writes the registry entry from which Windows lists the application among the installed programs,
 * with the commands that remove and repair it. The text values are built apart from the writing,
 * from a folder and a given time, so they can be obtained without touching the registry. The size
 * is partly measured from files in the install folder, so these must be in place before the entry
 * is written, or they count as nothing.
 */
#include "install/uninstall_entry.h"

#include "base/path_text.h"
#include "base/product_identity.h"
#include "base/quote_argument.h"
#include "base/registry_access.h"
#include "install/install_location.h"
#include "install/installation_manifests.h"
#include "install/native_hosts.h"

#include <cstdio>

namespace vidlark {

namespace {

// An absent or unreadable file counts as 0: it lowers the estimate but does not stop the entry
// from being written.
uint64_t FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The payload's files have the sizes the archive gives them; the few files
// the install makes itself are measured where they lie.
uint64_t OwnedBytes(const std::wstring& installFolder, const std::vector<PayloadEntry>& payload)
{
    const ProductIdentity& product = CurrentProduct();
    uint64_t bytes = 0;
    for (const PayloadEntry& entry : payload) {
        bytes += entry.size;
    }
    bytes += FileSize(JoinPath(installFolder, product.setupFileName));
    for (const std::wstring& hostName : product.hostNames) {
        bytes += FileSize(HostManifestPath(installFolder, hostName));
    }
    bytes += FileSize(InstallManifestPath(installFolder, product.manifestPrefix));
    bytes += FileSize(FilesManifestPath(installFolder, product.manifestPrefix));
    return bytes;
}

}  // namespace

std::wstring UninstallEntryKey()
{
    return UninstallKeyPath + CurrentProduct().registryName;
}

std::wstring InstallDateText(const SYSTEMTIME& localTime)
{
    wchar_t text[16] = {};
    // Month 3 and day 5 become "0305" after the year, as InstallDate has no separators. A WORD has
    // at most five digits, so even an invalid time fits the 16 characters with the terminator.
    std::swprintf(text, std::size(text), L"%04u%02u%02u", static_cast<unsigned>(localTime.wYear),
                  static_cast<unsigned>(localTime.wMonth), static_cast<unsigned>(localTime.wDay));
    return text;
}

DWORD EstimatedSizeKb(uint64_t bytes)
{
    // A started kilobyte counts as a whole one: 1025 bytes give 2.
    const uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    // Capped, because a plain cast keeps just the low 32 bits: exactly 4 TB would be reported as
    // 0.
    return kilobytes > MAXDWORD ? MAXDWORD : static_cast<DWORD>(kilobytes);
}

std::vector<std::pair<std::wstring, std::wstring>> UninstallEntryValues(const std::wstring& installFolder,
                                                                        const SYSTEMTIME& localTime)
{
    const ProductIdentity& product = CurrentProduct();
    // Quoted for use in command lines, where a folder with spaces would otherwise split into
    // several arguments. InstallLocation and DisplayIcon below take the bare paths.
    const std::wstring setup = QuoteArgument(JoinPath(installFolder, product.setupFileName));
    const std::wstring folder = QuoteArgument(installFolder);
    // The folder is named in the command, so a run started from the Windows list is told which
    // installation to work on.
    const std::wstring uninstall = setup + L" --uninstall --dir " + folder;
    return {
        {L"DisplayName", product.displayName},
        {L"DisplayVersion", product.version},
        {L"Publisher", product.publisher},
        {L"InstallLocation", installFolder},
        {L"DisplayIcon", JoinPath(installFolder, product.executableName)},
        {L"UninstallString", uninstall},
        {L"QuietUninstallString", uninstall + L" --silent"},
        {L"ModifyPath", setup + L" --repair --dir " + folder},
        {L"InstallDate", InstallDateText(localTime)},
    };
}

// The values are written one by one, not as a transaction: an interruption leaves a partial entry,
// and a later call writes the same names again.
void WriteUninstallEntry(const std::wstring& installFolder, const std::vector<PayloadEntry>& payload)
{
    const std::wstring key = UninstallEntryKey();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    for (const auto& [name, text] : UninstallEntryValues(installFolder, now)) {
        WriteRegistryString(key, name.c_str(), text);
    }
    // Stored as a number, unlike the texts above, since Windows reads EstimatedSize as a DWORD in
    // kilobytes.
    WriteRegistryDword(key, L"EstimatedSize", EstimatedSizeKb(OwnedBytes(installFolder, payload)));
}

}  // namespace vidlark

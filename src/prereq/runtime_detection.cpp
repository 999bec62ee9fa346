/*
 * Looks for an installed .NET Desktop Runtime of a supported version, first in the registry and
 * then in the shared framework folder. IsDesktopRuntimeInstalled combines the two sources and
 * stops at the first hit, while IsSupportedRuntimeVersion judges every candidate name from either
 * one. Nothing is cached, so repeated calls see an installation that has just finished.
 */
#include "prereq/runtime_detection.h"

#include "base/unique_handle.h"
#include "prereq/runtime_version.h"

#include <vector>

namespace vidlark {

namespace {

// Room for 255 characters and the terminator.
constexpr DWORD ValueNameLength = 256;
// Windows limits an environment variable to 32767 characters, so this also leaves room for the
// terminator.
constexpr DWORD EnvironmentBufferLength = 32768;

}  // namespace

bool RegistryHasSupportedRuntime(const std::wstring& keyPath, REGSAM view)
{
    UniqueRegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), /* ulOptions */ 0, KEY_READ | view, key.Put()) !=
        ERROR_SUCCESS) {
        return false;
    }
    // A value that vanishes or fails mid-walk only moves the walk on; the
    // bound keeps a key that fails at every index from looping for ever.
    constexpr DWORD MaxConsecutiveFailures = 1024;
    DWORD failures = 0;
    for (DWORD index = 0; failures < MaxConsecutiveFailures; ++index) {
        wchar_t name[ValueNameLength] = {};
        // Reset on each pass because RegEnumValueW overwrites it with the length of the name it
        // found.
        DWORD length = ValueNameLength;
        const LONG result = RegEnumValueW(key.Get(), index, name, &length, /* lpReserved */ nullptr,
                                          /* lpType */ nullptr, /* lpData */ nullptr, /* lpcbData */ nullptr);
        if (result == ERROR_NO_MORE_ITEMS) {
            return false;
        }
        if (result != ERROR_SUCCESS) {
            ++failures;  // ERROR_MORE_DATA: a name of 256 or more characters
            continue;
        }
        // Only an unbroken run of failures ends the walk, so scattered bad entries never add up to
        // the limit.
        failures = 0;
        if (IsSupportedRuntimeVersion(name)) {
            return true;
        }
    }
    return false;
}

bool ProgramFilesHasSupportedRuntime()
{
    std::vector<wchar_t> programFiles(EnvironmentBufferLength, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"ProgramFiles", programFiles.data(), EnvironmentBufferLength);
    // Zero means unset or empty; a larger value than fits is the size the buffer would have
    // needed.
    if (length == 0 || length > EnvironmentBufferLength - 1) {
        return false;
    }
    const std::wstring pattern =
        std::wstring(programFiles.data(), length) + L"\\dotnet\\shared\\Microsoft.WindowsDesktop.App\\10.*";

    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &entry));
    if (!search) {
        return false;
    }
    do {
        // The pattern is only a first filter: it also matches plain files and versions that may be
        // unsupported, so both are checked here.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && IsSupportedRuntimeVersion(entry.cFileName)) {
            return true;
        }
    } while (FindNextFileW(search.Get(), &entry));
    return false;
}

bool IsDesktopRuntimeInstalled()
{
    for (const wchar_t* key : {RuntimeRegistryKey, RuntimeRegistryKeyWow}) {
        // Naming the view explicitly makes the answer independent of whether this process is
        // 32-bit or 64-bit.
        for (const REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
            if (RegistryHasSupportedRuntime(key, view)) {
                return true;
            }
        }
    }
    return ProgramFilesHasSupportedRuntime();
}

}  // namespace vidlark

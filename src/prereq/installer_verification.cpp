/*
 * Decides whether a downloaded runtime installer is the expected one, and computes SHA-512 digests
 * through Windows CNG. VerifyRuntimeInstaller applies its checks in sequence, from a quick size
 * test through the digest and the Authenticode signature to the version resource, and throws at
 * the first one that fails. Each check opens the file again by its path, so the caller has to keep
 * the file from changing for the whole call.
 */
#include "prereq/installer_verification.h"

#include "base/errors.h"
#include "base/unique_handle.h"
#include "prereq/download_settings.h"
#include "prereq/runtime_version.h"
#include "prereq/version_resource.h"

#include <windows.h>
#include <bcrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <vector>

namespace vidlark {

namespace {

constexpr DWORD ReadBufferSize = 131072;

bool Succeeded(NTSTATUS status)
{
    // NTSTATUS values are negative for warnings and errors; zero and the positive informational
    // codes count as success.
    return status >= 0;
}

// Reads a numeric property, used here for buffer sizes. A result of any other width is treated as
// a failure, since the value would not be a complete DWORD.
DWORD ReadDwordProperty(BCRYPT_ALG_HANDLE algorithm, const wchar_t* name)
{
    DWORD value = 0;
    ULONG size = 0;
    const NTSTATUS status =
        BCryptGetProperty(algorithm, name, reinterpret_cast<PUCHAR>(&value), sizeof(value), &size, 0);
    if (!Succeeded(status) || size != sizeof(value)) {
        ThrowLoggedStatus(L"Could not initialize prerequisite checksum verification.", status);
    }
    return value;
}

// Ordinal comparison does not depend on the user's locale, so a digest or product name compares
// the same on every system. Strings of different lengths are unequal.
bool EqualsIgnoringCase(const std::wstring& left, const std::wstring& right)
{
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), /* bIgnoreCase */ TRUE) == CSTR_EQUAL;
}

}  // namespace

// Feeds the file to the hash in chunks of 131072 bytes, so memory use does not grow with the file.
// An empty file is no error here and yields the digest of no data.
std::wstring ComputeFileSha512(const std::wstring& filePath)
{
    const auto initFailure = [] { return BootstrapException(L"Could not initialize prerequisite checksum verification."); };
    UniqueHashAlgorithm algorithm;
    if (!Succeeded(BCryptOpenAlgorithmProvider(algorithm.Put(), BCRYPT_SHA512_ALGORITHM, nullptr, 0))) {
        throw initFailure();
    }
    // The hash works inside this buffer, which must therefore outlive it. Declared in this order,
    // the hash is destroyed first, then the buffers, and the algorithm last.
    std::vector<UCHAR> hashObject(ReadDwordProperty(algorithm.Get(), BCRYPT_OBJECT_LENGTH));
    std::vector<UCHAR> digest(ReadDwordProperty(algorithm.Get(), BCRYPT_HASH_LENGTH));
    UniqueHash hash;
    if (!Succeeded(BCryptCreateHash(algorithm.Get(), hash.Put(), hashObject.data(), ULONG(hashObject.size()),
                                    /* pbSecret */ nullptr, 0, 0))) {
        throw initFailure();
    }

    // Sharing for reading is compatible with the handle from HoldFileAgainstChanges, which stays
    // open while the digest is computed. A file still open for writing elsewhere cannot be opened
    // this way.
    UniqueFileHandle file(CreateFileW(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        ThrowLastError(L"Could not open the downloaded prerequisite");
    }
    std::vector<UCHAR> buffer(ReadBufferSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer.data(), ReadBufferSize, &read, nullptr)) {
            ThrowLastError(L"Could not read the downloaded prerequisite");
        }
        // A successful read of zero bytes is the end of the file.
        if (read == 0) {
            break;
        }
        if (const NTSTATUS status = BCryptHashData(hash.Get(), buffer.data(), read, 0); !Succeeded(status)) {
            ThrowLoggedStatus(L"Could not verify the prerequisite checksum.", status);
        }
    }
    if (const NTSTATUS status = BCryptFinishHash(hash.Get(), digest.data(), ULONG(digest.size()), 0);
        !Succeeded(status)) {
        ThrowLoggedStatus(L"Could not verify the prerequisite checksum.", status);
    }

    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(digest.size() * 2);
    // The high half of each byte comes first: 0x3F becomes "3F". The 64 bytes of a SHA-512 digest
    // thus give 128 characters.
    for (const UCHAR byte : digest) {
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

bool HasValidSignature(const std::wstring& filePath)
{
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = filePath.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // WTD_STATEACTION_VERIFY makes WinVerifyTrust keep state data behind `data`, which a second
    // call has to release.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust that no interactive user is present.
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // Closes the state whatever the verdict was; without this call each check would leak it. The
    // result was saved beforehand, so the closing call cannot change the answer.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result == 0;
}

void VerifyRuntimeInstaller(const std::wstring& filePath)
{
    VerifyRuntimeInstaller(filePath, RuntimeInstallerSha512());
}

void VerifyRuntimeInstaller(const std::wstring& filePath, const std::wstring& expectedSha512)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(filePath.c_str(), GetFileExInfoStandard, &attributes)) {
        ThrowLastError(L"The .NET Desktop Runtime download was not found");
    }
    // Joins the two 32-bit halves; the high half is widened before the shift so that its bits are
    // not lost. A size of 49999999 is rejected below and 50000000 passes.
    const unsigned long long size = (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) |
                                    attributes.nFileSizeLow;
    if (size < MinimumRuntimeInstallerSize) {
        throw BootstrapException(L"The .NET Desktop Runtime download is incomplete.");
    }
    // Binds the file to one exact build, whereas the signature check that follows accepts any
    // valid signer.
    if (!EqualsIgnoringCase(ComputeFileSha512(filePath), expectedSha512)) {
        throw BootstrapException(L"The .NET Desktop Runtime checksum does not match Microsoft release metadata.");
    }
    if (!HasValidSignature(filePath)) {
        throw BootstrapException(L"The .NET Desktop Runtime digital signature is invalid.");
    }

    const std::wstring expectedProduct =
        std::wstring(L"Microsoft Windows Desktop Runtime ") + RequiredRuntimeVersion + L" (x64)";
    const std::wstring versionPrefix = std::wstring(RequiredRuntimeVersion) + L".";
    // Both names must equal the full expected text, including the "(x64)" that tells this package
    // from those for other architectures.
    const auto productMatches = [&] {
        if (!EqualsIgnoringCase(ReadVersionString(filePath, L"ProductName"), expectedProduct) ||
            !EqualsIgnoringCase(ReadVersionString(filePath, L"FileDescription"), expectedProduct)) {
            return false;
        }
        const std::wstring version = ReadVersionString(filePath, L"ProductVersion");
        return version.size() >= versionPrefix.size() &&
               EqualsIgnoringCase(version.substr(0, versionPrefix.size()), versionPrefix);
    };
    if (!productMatches()) {
        throw BootstrapException(L"The downloaded Microsoft installer is not the expected .NET Desktop Runtime 10 x64 package.");
    }
}

}  // namespace vidlark

/*
 * Checks the embedded archive against the SHA-256 digest embedded as a second resource. The check
 * fetches the stored digest, hashes the whole archive in place and throws on a missing digest or a
 * mismatch. Hashing tries the processor's instructions first and falls back to CNG when that path
 * returns no digest. No result is kept, so each check hashes the archive again.
 */
#include "payload/payload_digest.h"

#include "base/errors.h"
#include "base/unique_handle.h"
#include "payload/payload_archive.h"
#include "payload/sha256_instructions.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <optional>

namespace vidlark {

namespace {

constexpr int PayloadDigestResourceId = 102;

[[noreturn]] void ThrowDamaged()
{
    throw BootstrapException(L"The setup program is damaged. Download it again.");
}

void CheckHashStatus(NTSTATUS status)
{
    // Success and informational codes are zero or positive; warnings and errors are negative.
    if (status < 0) {
        ThrowLoggedStatus(L"Could not compute the checksum of the application payload.", status);
    }
}

// A step that fails leaves `bytes` null and gives an empty span, which CheckEmbeddedPayload
// refuses by its size. The span points into the loaded module, so the caller frees nothing.
std::span<const std::byte> EmbeddedPayloadDigest()
{
    const HRSRC resource =
        FindResourceW(/* hModule */ nullptr, MAKEINTRESOURCEW(PayloadDigestResourceId), RT_RCDATA);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(/* hModule */ nullptr, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return {};
    }
    return std::span(static_cast<const std::byte*>(bytes), SizeofResource(/* hModule */ nullptr, resource));
}

}  // namespace

Sha256Digest ComputeSha256(std::span<const std::byte> bytes)
{
    if (const std::optional<Sha256Digest> digest = Sha256WithShaInstructions(bytes)) {
        return *digest;
    }
    return ComputeSha256WithProvider(bytes);
}

Sha256Digest ComputeSha256WithProvider(std::span<const std::byte> bytes)
{
    UniqueHashAlgorithm algorithm;
    CheckHashStatus(BCryptOpenAlgorithmProvider(algorithm.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    // Declared after `algorithm` so that it is destroyed before it.
    UniqueHash hash;
    CheckHashStatus(BCryptCreateHash(algorithm.Get(), hash.Put(), /* pbHashObject */ nullptr, 0,
                                     /* pbSecret */ nullptr, 0, 0));
    // The resource size is a 32-bit count, so one call takes all of it.
    CheckHashStatus(BCryptHashData(hash.Get(), reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data())),
                                   static_cast<ULONG>(bytes.size()), 0));
    Sha256Digest digest{};
    CheckHashStatus(BCryptFinishHash(hash.Get(), reinterpret_cast<PUCHAR>(digest.data()),
                                     static_cast<ULONG>(digest.size()), 0));
    return digest;
}

void CheckEmbeddedPayload()
{
    const std::span<const std::byte> expected = EmbeddedPayloadDigest();
    // Tested before the comparison: std::equal reads 32 bytes from `expected`, however few it
    // holds.
    if (expected.size() != sizeof(Sha256Digest)) {
        ThrowDamaged();
    }
    const Sha256Digest actual = ComputeSha256(EmbeddedPayloadArchive());
    if (!std::equal(actual.begin(), actual.end(), expected.begin())) {
        ThrowDamaged();
    }
}

}  // namespace vidlark

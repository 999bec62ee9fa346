#pragma once

#include <string>

namespace vidlark {

// Smaller runtime installers are taken for incomplete downloads.
inline constexpr unsigned long long MinimumRuntimeInstallerSize = 50000000;

// SHA-512 of the file as 128 upper-case hexadecimal characters.
std::wstring ComputeFileSha512(const std::wstring& filePath);

// True when the file carries a valid Authenticode signature (any signer;
// revocation is not checked). Never throws.
bool HasValidSignature(const std::wstring& filePath);

// Accepts the downloaded runtime installer or throws: existence, size,
// digest against the build's expected one, signature, product strings.
void VerifyRuntimeInstaller(const std::wstring& filePath);

// The same checks against a given digest (letter case ignored).
void VerifyRuntimeInstaller(const std::wstring& filePath, const std::wstring& expectedSha512);

}  // namespace vidlark

#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace vidlark {

using Sha256Digest = std::array<std::byte, 32>;

// Through the processor's SHA instructions where it has them, through the
// system's provider (CNG) otherwise.
Sha256Digest ComputeSha256(std::span<const std::byte> bytes);
Sha256Digest ComputeSha256WithProvider(std::span<const std::byte> bytes);

// Compares the embedded archive, byte for byte as embedded, with the SHA-256
// that the build wrote beside it (resource 102). Throws BootstrapException
// "The setup program is damaged. Download it again." when they differ or the
// digest is missing: the archive format has no checksum of its own, and a
// changed byte would otherwise be installed as the application.
void CheckEmbeddedPayload();

}  // namespace vidlark

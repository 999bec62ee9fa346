#pragma once

#include "payload/payload_digest.h"

#include <optional>
#include <span>

namespace vidlark {

// SHA-256 through the processor's SHA extensions, or nothing when the
// processor lacks them. Windows' own provider uses them too where it can;
// Wine's computes in plain C at a fraction of the speed, which made the
// check of a large payload cost more than the rest of an install.
std::optional<Sha256Digest> Sha256WithShaInstructions(std::span<const std::byte> bytes);

}  // namespace vidlark

#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vidlark::test {

// Saves into `folder` a copy of the built setup program whose embedded
// archive `change` has altered in place (it must keep its length), as a
// damaged download or a hostile build would hold it. With `rewriteDigest` the
// archive's SHA-256 beside it is made to match the altered archive, so that
// what the rest of the program does with the archive shows. Returns the
// copy's path, or an empty path after a test failure.
std::filesystem::path SavePatchedSetupProgram(const std::filesystem::path& folder,
                                              const std::function<void(std::string& archive)>& change,
                                              bool rewriteDigest);

}  // namespace vidlark::test

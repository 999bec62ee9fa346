/*
 * Finds the payload archive and its digest in the setup program by their bytes, then overwrites
 * them at the offsets found, so the rest of the executable stays as built.
 */
#include "patched_setup.h"

#include "payload/payload_digest.h"
#include "support/temp_folder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

namespace vidlark::test {

namespace {

// The digest as its raw bytes, not as hex text, so that it can be searched for and spliced in like
// any other part of the program.
std::string Sha256Text(const std::string& bytes)
{
    const Sha256Digest digest = ComputeSha256(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

}  // namespace

std::filesystem::path SavePatchedSetupProgram(const std::filesystem::path& folder,
                                              const std::function<void(std::string& archive)>& change,
                                              bool rewriteDigest)
{
    std::string program = ReadFileBytes(VIDLARK_TEST_SETUP_EXE);
    const std::string archive = ReadFileBytes(VIDLARK_TEST_PAYLOAD_ARCHIVE);
    const size_t archiveAt = program.find(archive);
    const size_t digestAt = program.find(Sha256Text(archive));
    // find() reports an empty archive at offset 0, so emptiness needs its own check.
    if (archive.empty() || archiveAt == std::string::npos || digestAt == std::string::npos) {
        ADD_FAILURE() << "the built setup program does not hold the archive and its digest";
        return {};
    }
    std::string changed = archive;
    change(changed);
    // Equal length keeps digestAt valid after the replacement; a mismatch fails the test, yet the
    // copy is still written.
    EXPECT_EQ(changed.size(), archive.size()) << "the change must keep the archive's length";
    program.replace(archiveAt, archive.size(), changed);
    if (rewriteDigest) {
        program.replace(digestAt, sizeof(Sha256Digest), Sha256Text(changed));
    }
    const std::filesystem::path copy = folder / L"VidlarkSetup.exe";
    WriteFileBytes(copy, program);
    return copy;
}

}  // namespace vidlark::test

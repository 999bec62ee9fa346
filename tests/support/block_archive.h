#pragma once

// Archives of the solid-block form, for tests: good ones packed the way the
// packer packs them, and broken ones field by field.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vidlark::test {

void AppendUint32(std::string& bytes, uint32_t value);

// One zstd frame of `data` with its checksum and, unless told otherwise, its
// size in the header. `windowLog` above 0 asks for that window, kept even for
// small data by leaving the size unknown to the encoder.
std::string ZstdFrame(std::string_view data, bool withSize = true, int windowLog = 0);

struct PackedFile {
    std::string path;
    std::string data;
};

// The directory and the held bytes, each field as given, so that they can
// disagree with each other.
struct RawBlock {
    std::string held;
    uint32_t size = 0;
};
struct RawEntry {
    std::string path;
    uint32_t size = 0;
    uint32_t block = 0;
    uint32_t offset = 0;
};
std::string BlockArchiveBytes(uint32_t entryCount, uint32_t blockCount, const std::vector<RawBlock>& blocks,
                              const std::vector<RawEntry>& entries);

// A good archive: each inner list one block, held as a frame where that is
// shorter and as it is where not.
std::string BlockArchive(const std::vector<std::vector<PackedFile>>& blocks);

// The block's files laid end to end.
std::string BlockContent(const std::vector<PackedFile>& files);

}  // namespace vidlark::test

/*
 * Builds archives in memory for tests: an eight-byte signature, the two counts, a table of blocks,
 * a table of entries with their paths, then the held bytes of the blocks in table order.
 * BlockArchive derives matching fields from lists of files and passes them to BlockArchiveBytes,
 * which writes them without checking. Compression goes through ZstdFrame, and no state is kept
 * between calls.
 */
#include "support/block_archive.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <gtest/gtest.h>

#include <memory>

namespace vidlark::test {

// Lowest byte first, whatever the machine's own order: 0x01020304 is appended as 04 03 02 01.
void AppendUint32(std::string& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

std::string ZstdFrame(std::string_view data, bool withSize, int windowLog)
{
    const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, withSize ? 1 : 0);
    if (windowLog > 0) {
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, windowLog);
    }
    // Sized once and never grown, so the whole frame has to fit in it.
    std::string frame(ZSTD_compressBound(data.size()) + 64, '\0');
    ZSTD_outBuffer out{frame.data(), frame.size(), 0};
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    // Streamed without a pledged size, so that the window asked for stays.
    size_t left = 0;
    // With the size wanted, the first call already carries all input and the end, which lets the
    // encoder put the size in the header. Otherwise the input goes in first and the end follows in
    // separate calls, when it is too late for that.
    do {
        left = ZSTD_compressStream2(context.get(), &out, &in, withSize ? ZSTD_e_end : ZSTD_e_continue);
        EXPECT_FALSE(ZSTD_isError(left)) << ZSTD_getErrorName(left);
    } while (withSize ? left != 0 : in.pos != in.size);
    while (!withSize && (left = ZSTD_compressStream2(context.get(), &out, &in, ZSTD_e_end)) != 0) {
        EXPECT_FALSE(ZSTD_isError(left)) << ZSTD_getErrorName(left);
        // An error code is nonzero as well, so without the break a failed call would be repeated
        // forever.
        if (ZSTD_isError(left)) {
            break;
        }
    }
    frame.resize(out.pos);
    return frame;
}

std::string BlockArchiveBytes(uint32_t entryCount, uint32_t blockCount, const std::vector<RawBlock>& blocks,
                              const std::vector<RawEntry>& entries)
{
    std::string bytes = "VLPAKS01";
    AppendUint32(bytes, entryCount);
    AppendUint32(bytes, blockCount);
    for (const RawBlock& block : blocks) {
        // The lengths of the held bytes and of the paths are measured here; the other numbers are
        // written as given.
        AppendUint32(bytes, static_cast<uint32_t>(block.held.size()));
        AppendUint32(bytes, block.size);
    }
    for (const RawEntry& entry : entries) {
        AppendUint32(bytes, static_cast<uint32_t>(entry.path.size()));
        AppendUint32(bytes, entry.size);
        AppendUint32(bytes, entry.block);
        AppendUint32(bytes, entry.offset);
        bytes += entry.path;
    }
    for (const RawBlock& block : blocks) {
        bytes += block.held;
    }
    return bytes;
}

std::string BlockContent(const std::vector<PackedFile>& files)
{
    std::string content;
    for (const PackedFile& file : files) {
        content += file.data;
    }
    return content;
}

std::string BlockArchive(const std::vector<std::vector<PackedFile>>& blocks)
{
    std::vector<RawBlock> raw;
    std::vector<RawEntry> entries;
    for (const std::vector<PackedFile>& files : blocks) {
        // The block's index in the table once it is pushed below. Offsets count unpacked bytes and
        // restart in each block: files of 3 and 5 bytes get offsets 0 and 3.
        const auto number = static_cast<uint32_t>(raw.size());
        uint32_t offset = 0;
        for (const PackedFile& file : files) {
            entries.push_back({file.path, static_cast<uint32_t>(file.data.size()), number, offset});
            offset += static_cast<uint32_t>(file.data.size());
        }
        const std::string content = BlockContent(files);
        const std::string frame = content.empty() ? std::string() : ZstdFrame(content);
        // On a tie the plain content is held, so a held length equal to the size means
        // uncompressed. An empty block holds nothing and has size 0.
        raw.push_back({frame.size() < content.size() ? frame : content, static_cast<uint32_t>(content.size())});
    }
    return BlockArchiveBytes(static_cast<uint32_t>(entries.size()), static_cast<uint32_t>(raw.size()), raw, entries);
}

}  // namespace vidlark::test

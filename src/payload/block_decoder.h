#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct ZSTD_DCtx_s;

namespace vidlark {

// One block of an archive: the bytes held where the archive is held and the
// size of the files they make. Held bytes as long as that size are the files
// themselves; shorter or longer ones are one zstd frame.
struct PayloadBlock {
    std::span<const std::byte> held;
    uint64_t size = 0;
};

bool IsCompressed(const PayloadBlock& block);

// Reads the files of a block front to back. A stored block is handed on
// where it lies; a compressed one is decoded piece by piece through one
// buffer of fixed size, with a window no larger than the packer makes:
// memory stays the same whatever the size of the block or the payload. The
// decoder and its buffer are made at the first compressed block.
class BlockDecoder {
public:
    BlockDecoder();
    ~BlockDecoder();
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;

    // Starts at the first byte of `block`, which must stay where it is until
    // the next Begin.
    void Begin(const PayloadBlock& block);

    // Hands `sink` the next `size` bytes of the block, in pieces of at most
    // ChunkSize bytes (a stored block's in one piece). Throws
    // BootstrapException "Invalid application payload." when the frame is
    // damaged or ends before them; what `sink` was handed by then stays
    // handed.
    void Read(uint64_t size, const std::function<void(std::span<const std::byte>)>& sink);
    void Skip(uint64_t size);

    // After the last file of the block: throws the same when the frame holds
    // more than the block's size, fails its checksum, or is followed by
    // other bytes.
    void End();

    static constexpr size_t ChunkSize = 256 * 1024;
    // The packer's frames look back at most this far (2^23 bytes, 8 MiB);
    // a frame that asks for more is refused rather than given the memory.
    static constexpr int MaxWindowLog = 23;

private:
    void Refill();

    struct ContextEnd {
        void operator()(ZSTD_DCtx_s* context) const;
    };
    std::unique_ptr<ZSTD_DCtx_s, ContextEnd> context_;
    std::vector<std::byte> buffer_;
    PayloadBlock block_;
    size_t heldPosition_ = 0;  // of the held bytes, the first not consumed
    uint64_t undecoded_ = 0;  // of the block's size, what the frame has not yet given
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    bool frameEnded_ = false;
};

}  // namespace vidlark

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct z_stream_s;

namespace vidlark {

// Inflates the zlib streams of a compressed archive, one after another,
// through one buffer of fixed size: memory stays the same whatever the size
// of a file. The stream and the buffer are made at the first use, so a
// stored archive never pays for them.
class Inflater {
public:

    // Hands `sink` the bytes that `deflated` inflates to, in pieces of at
    // most ChunkSize bytes and never more than `size` bytes in all. Throws
    // BootstrapException "Invalid application payload." when the stream is
    // damaged (its checksum included), ends before or after its last byte,
    // or comes to any size but `size`; what `sink` was handed by then stays
    // handed.
    void Inflate(std::span<const std::byte> deflated, uint32_t size,
                 const std::function<void(std::span<const std::byte>)>& sink);

    static constexpr size_t ChunkSize = 256 * 1024;

private:
    struct StreamEnd {
        void operator()(z_stream_s* stream) const;
    };
    // On the heap: zlib's state points back at its stream, so the stream
    // must not move with the Inflater.
    std::unique_ptr<z_stream_s, StreamEnd> stream_;
    std::vector<std::byte> buffer_;
};

}  // namespace vidlark

#include "payload/inflater.h"

#include "base/errors.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace vidlark {

namespace {

[[noreturn]] void Damaged()
{
    throw BootstrapException(L"Invalid application payload.");
}

}  // namespace

void Inflater::StreamEnd::operator()(z_stream_s* stream) const
{
    inflateEnd(stream);
    delete stream;
}

void Inflater::Inflate(std::span<const std::byte> deflated, uint32_t size,
                       const std::function<void(std::span<const std::byte>)>& sink)
{
    if (!stream_) {
        auto stream = std::make_unique<z_stream>();
        if (inflateInit(stream.get()) != Z_OK) {
            throw std::bad_alloc();
        }
        stream_.reset(stream.release());
        buffer_.resize(ChunkSize);
    } else {
        // Fails only for a stream that inflateInit did not set up.
        inflateReset(stream_.get());
    }
    z_stream& stream = *stream_;
    // zlib reads through a pointer to non-const bytes but never writes them.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    uint32_t remaining = size;
    for (;;) {
        // Room for one byte more than the file may still take: a stream that
        // runs past its size shows it here, before any of that byte is
        // handed on.
        const size_t room = std::min<size_t>(buffer_.size(), static_cast<size_t>(remaining) + 1);
        stream.next_out = reinterpret_cast<Bytef*>(buffer_.data());
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        const size_t produced = room - stream.avail_out;
        if (produced > remaining) {
            Damaged();
        }
        if (produced != 0) {
            sink(std::span(buffer_.data(), produced));
            remaining -= static_cast<uint32_t>(produced);
        }
        if (result == Z_STREAM_END) {
            break;
        }
        // A damaged stream, a wrong checksum, or one that stops before its
        // end (no progress with all its bytes read) all end here.
        if (result != Z_OK) {
            Damaged();
        }
    }
    // Bytes after the stream's end belong to no file.
    if (remaining != 0 || stream.avail_in != 0) {
        Damaged();
    }
}

}  // namespace vidlark

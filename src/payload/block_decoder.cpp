#include "payload/block_decoder.h"

#include "base/errors.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <new>

namespace vidlark {

namespace {

[[noreturn]] void Damaged()
{
    throw BootstrapException(L"Invalid application payload.");
}

void ThrowIfError(size_t result)
{
    if (ZSTD_isError(result)) {
        if (ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation) {
            throw std::bad_alloc();
        }
        Damaged();
    }
}

}  // namespace

bool IsCompressed(const PayloadBlock& block)
{
    return block.held.size() != block.size;
}

void BlockDecoder::ContextEnd::operator()(ZSTD_DCtx_s* context) const
{
    ZSTD_freeDCtx(context);
}

BlockDecoder::BlockDecoder() = default;
BlockDecoder::~BlockDecoder() = default;

void BlockDecoder::Begin(const PayloadBlock& block)
{
    block_ = block;
    heldPosition_ = 0;
    undecoded_ = block.size;
    bufferStart_ = 0;
    bufferEnd_ = 0;
    frameEnded_ = false;
    if (!IsCompressed(block)) {
        return;
    }
    if (!context_) {
        context_.reset(ZSTD_createDCtx());
        if (!context_) {
            throw std::bad_alloc();
        }
        ThrowIfError(ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, MaxWindowLog));
        buffer_.resize(ChunkSize);
    } else {
        ThrowIfError(ZSTD_DCtx_reset(context_.get(), ZSTD_reset_session_only));
    }
    // The frame states what it decodes to: a block whose frame says
    // otherwise is refused before any of it is handed on.
    const unsigned long long declared = ZSTD_getFrameContentSize(block.held.data(), block.held.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR || (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != block.size)) {
        Damaged();
    }
}

// Decodes the next piece into the buffer: at most one byte more than the
// block may still give, so that a frame that runs past it shows here,
// before any of that byte is handed on.
void BlockDecoder::Refill()
{
    if (frameEnded_) {
        Damaged();  // the frame ended before the block's files did
    }
    const size_t room = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), undecoded_ + 1));
    ZSTD_outBuffer out{buffer_.data(), room, 0};
    for (;;) {
        ZSTD_inBuffer in{block_.held.data(), block_.held.size(), heldPosition_};
        const size_t result = ZSTD_decompressStream(context_.get(), &out, &in);
        ThrowIfError(result);
        const bool consumed = in.pos != heldPosition_;
        heldPosition_ = in.pos;
        if (result == 0) {
            frameEnded_ = true;
        }
        if (out.pos != 0 || frameEnded_) {
            break;
        }
        // Neither input taken nor output given: the frame is cut short.
        if (!consumed) {
            Damaged();
        }
    }
    if (out.pos > undecoded_) {
        Damaged();
    }
    undecoded_ -= out.pos;
    bufferStart_ = 0;
    bufferEnd_ = out.pos;
}

void BlockDecoder::Read(uint64_t size, const std::function<void(std::span<const std::byte>)>& sink)
{
    if (!IsCompressed(block_)) {
        // The directory was checked against the block; this only guards it.
        if (size > block_.held.size() - heldPosition_) {
            Damaged();
        }
        if (size != 0) {
            sink(block_.held.subspan(heldPosition_, static_cast<size_t>(size)));
        }
        heldPosition_ += static_cast<size_t>(size);
        return;
    }
    while (size != 0) {
        if (bufferStart_ == bufferEnd_) {
            Refill();
        }
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, bufferEnd_ - bufferStart_));
        sink(std::span(buffer_.data() + bufferStart_, piece));
        bufferStart_ += piece;
        size -= piece;
    }
}

void BlockDecoder::Skip(uint64_t size)
{
    Read(size, [](std::span<const std::byte>) {});
}

void BlockDecoder::End()
{
    if (!IsCompressed(block_)) {
        if (heldPosition_ != block_.held.size()) {
            Damaged();
        }
        return;
    }
    if (bufferStart_ != bufferEnd_ || undecoded_ != 0) {
        Damaged();
    }
    // The frame's last block and its checksum may still be unread: it must
    // end without giving another byte.
    while (!frameEnded_) {
        std::byte extra{};
        ZSTD_outBuffer out{&extra, 1, 0};
        ZSTD_inBuffer in{block_.held.data(), block_.held.size(), heldPosition_};
        const size_t result = ZSTD_decompressStream(context_.get(), &out, &in);
        ThrowIfError(result);
        if (out.pos != 0 || (result != 0 && in.pos == heldPosition_)) {
            Damaged();
        }
        heldPosition_ = in.pos;
        frameEnded_ = result == 0;
    }
    if (heldPosition_ != block_.held.size()) {
        Damaged();  // bytes after the frame belong to no file
    }
}

}  // namespace vidlark

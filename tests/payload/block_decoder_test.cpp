#include "payload/block_decoder.h"

#include "base/errors.h"
#include "support/block_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

namespace vidlark {
namespace {

// Whatever the frame holds, the decoder hands on no more than the block's
// size, in pieces no larger than its buffer: what the writers get from it is
// all the block's files can become. Frames with and without their size in
// the header, since only the decoding itself shows the second kind's lies.
TEST(BlockDecoderTest, HandsOnNoMoreThanTheBlockInPiecesNoLargerThanItsBuffer)
{
    const size_t chunk = BlockDecoder::ChunkSize;
    struct Case {
        const char* name;
        size_t actual;  // bytes the frame holds
        uint64_t declared;
        bool whole;
    };
    const Case cases[] = {
        {"one byte", 1, 1, true},
        {"one buffer", chunk, chunk, true},
        {"several buffers", 4 * chunk + 3, 4 * chunk + 3, true},
        {"one byte more than declared", chunk, chunk - 1, false},
        {"much more than declared", 8 * chunk, 1000, false},
        {"something where nothing is declared", 5, 0, false},
        {"one byte less than declared", chunk, chunk + 1, false},
    };
    BlockDecoder decoder;  // one for all, as a decoding thread uses it
    for (const bool withSize : {true, false}) {
        for (const Case& item : cases) {
            SCOPED_TRACE(std::string(item.name) + (withSize ? ", size in the frame" : ", no size in the frame"));
            const std::string frame = test::ZstdFrame(std::string(item.actual, 'v'), withSize);
            size_t handed = 0;
            size_t largest = 0;
            const auto sink = [&](std::span<const std::byte> piece) {
                handed += piece.size();
                largest = std::max(largest, piece.size());
            };
            const auto decode = [&] {
                decoder.Begin(PayloadBlock{std::as_bytes(std::span(frame)), item.declared});
                decoder.Read(item.declared, sink);
                decoder.End();
            };
            if (item.whole) {
                decode();
                EXPECT_EQ(handed, item.actual);
            } else {
                try {
                    decode();
                    ADD_FAILURE() << "decoded to a size it does not have";
                } catch (const BootstrapException& failure) {
                    EXPECT_EQ(failure.Message(), L"Invalid application payload.");
                }
                EXPECT_LE(handed, item.declared);
            }
            EXPECT_LE(largest, chunk);
        }
    }
}

// A frame that asks for a larger window than the packer makes would take
// that much memory on every decoding thread: it is refused instead.
TEST(BlockDecoderTest, RefusesAFrameWhoseWindowIsLargerThanThePackersLimit)
{
    const std::string data(1000, 'w');
    BlockDecoder decoder;
    for (const int windowLog : {BlockDecoder::MaxWindowLog, BlockDecoder::MaxWindowLog + 1}) {
        SCOPED_TRACE(windowLog);
        const std::string frame = test::ZstdFrame(data, /* withSize */ false, windowLog);
        std::string decoded;
        const auto decode = [&] {
            decoder.Begin(PayloadBlock{std::as_bytes(std::span(frame)), data.size()});
            decoder.Read(data.size(), [&](std::span<const std::byte> piece) {
                decoded.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            });
            decoder.End();
        };
        if (windowLog <= BlockDecoder::MaxWindowLog) {
            decode();
            EXPECT_EQ(decoded, data);
        } else {
            EXPECT_THROW(decode(), BootstrapException);
            EXPECT_TRUE(decoded.empty());
        }
    }
}

}  // namespace
}  // namespace vidlark

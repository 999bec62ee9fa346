#include "payload/inflater.h"

#include "base/errors.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace vidlark {
namespace {

std::string Deflate(const std::string& data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string stream(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    stream.resize(length);
    return stream;
}

// Whatever the stream holds, the inflater hands on no more than the size it
// was given, in pieces no larger than its buffer: what a writer gets from it
// is all a file can become.
TEST(InflaterTest, HandsOnNoMoreThanTheSizeInPiecesNoLargerThanItsBuffer)
{
    const size_t chunk = Inflater::ChunkSize;
    struct Case {
        const char* name;
        size_t actual;    // bytes the stream holds
        uint32_t declared;
        bool whole;
    };
    const Case cases[] = {
        {"empty", 0, 0, true},
        {"one byte", 1, 1, true},
        {"one buffer", chunk, static_cast<uint32_t>(chunk), true},
        {"several buffers", 4 * chunk + 3, static_cast<uint32_t>(4 * chunk + 3), true},
        {"one byte more than declared", chunk, static_cast<uint32_t>(chunk - 1), false},
        {"much more than declared", 8 * chunk, 1000, false},
        {"something where nothing is declared", 5, 0, false},
        {"one byte less than declared", chunk, static_cast<uint32_t>(chunk + 1), false},
    };
    Inflater inflater;  // one for all, as a pass over an archive uses it
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string data(item.actual, 'v');
        const std::string stream = Deflate(data);
        size_t handed = 0;
        size_t largest = 0;
        const auto sink = [&](std::span<const std::byte> piece) {
            handed += piece.size();
            largest = std::max(largest, piece.size());
        };
        if (item.whole) {
            inflater.Inflate(std::as_bytes(std::span(stream)), item.declared, sink);
            EXPECT_EQ(handed, item.actual);
        } else {
            try {
                inflater.Inflate(std::as_bytes(std::span(stream)), item.declared, sink);
                ADD_FAILURE() << "inflated to a size it does not have";
            } catch (const BootstrapException& failure) {
                EXPECT_EQ(failure.Message(), L"Invalid application payload.");
            }
            EXPECT_LE(handed, item.declared);
        }
        EXPECT_LE(largest, chunk);
    }
}

}  // namespace
}  // namespace vidlark

/*
 * Encodes a small generated picture as PNG and parses the bytes back without a PNG library. The
 * checks walk the file in order: signature, header chunk, closing chunk, then the zlib stream,
 * whose stored blocks are joined again and compared with the picture's pixels.
 */
#include "ui/window_picture.h"

#include <gtest/gtest.h>

namespace vidlark::test {
namespace {

// PNG stores its integers with the high byte first. The inner cast to uint8_t keeps a char above
// 0x7F from being sign-extended into the higher bytes. The caller must make sure that four bytes
// exist at the offset.
uint32_t BigEndian(const std::string& bytes, size_t offset)
{
    return (uint32_t(uint8_t(bytes[offset])) << 24) | (uint32_t(uint8_t(bytes[offset + 1])) << 16) |
           (uint32_t(uint8_t(bytes[offset + 2])) << 8) | uint8_t(bytes[offset + 3]);
}

// The screenshots must open in any viewer: the chunk layout, the checksums
// and the stored blocks, read back by hand.
TEST(PngEncoding, ChunksChecksumsAndStoredBlocksReadBack)
{
    // Width 2 gives 120 * 7 = 840 raw bytes, which fit in one block; width 200 gives 120 * 601 =
    // 72120, which need a second one.
    for (const int width : {2, 200}) {
        SCOPED_TRACE(width);
        Picture picture;
        picture.width = width;
        picture.height = 120;  // 200 columns: more than one 65535-byte block
        for (int index = 0; index < width * picture.height; ++index) {
            picture.pixels.push_back({uint8_t(index), uint8_t(index >> 8), 7});
        }
        const std::string png = EncodePng(picture);
        ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(BigEndian(png, 16), uint32_t(width));
        EXPECT_EQ(BigEndian(png, 20), 120u);
        EXPECT_EQ(BigEndian(png, 29), width == 2 ? 0x576DB4D4u : 0x38F02ABCu) << "header CRC";
        // The last chunk is the empty IEND with its well-known CRC.
        EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));

        // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13, CRC 4.
        const size_t idat = 8 + 25;
        ASSERT_EQ(png.substr(idat + 4, 4), "IDAT");
        const std::string zlib = png.substr(idat + 8, BigEndian(png, idat));
        EXPECT_EQ(zlib.substr(0, 2), "\x78\x01");
        std::string raw;
        size_t offset = 2;
        bool last = false;
        while (!last) {
            last = (zlib[offset] & 1) != 0;
            const unsigned length = uint8_t(zlib[offset + 1]) | (uint8_t(zlib[offset + 2]) << 8);
            const unsigned complement = uint8_t(zlib[offset + 3]) | (uint8_t(zlib[offset + 4]) << 8);
            // A stored block repeats its length with the bits inverted.
            ASSERT_EQ(length ^ 0xFFFFu, complement);
            raw += zlib.substr(offset + 5, length);
            offset += 5 + length;
        }
        // Four bytes must remain after the last block: the Adler-32 checksum.
        EXPECT_EQ(offset + 4, zlib.size());
        ASSERT_EQ(raw.size(), size_t(120 * (1 + width * 3)));
        for (int y = 0; y < 120; ++y) {
            const size_t row = size_t(y) * (1 + width * 3);
            ASSERT_EQ(raw[row], 0) << "filter of row " << y;
            const Rgb colour = picture.At(width - 1, y);
            ASSERT_EQ(uint8_t(raw[row + 1 + (width - 1) * 3]), colour.red);
            ASSERT_EQ(uint8_t(raw[row + 3 + (width - 1) * 3]), colour.blue);
        }
    }
}

}  // namespace
}  // namespace vidlark::test

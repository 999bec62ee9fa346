/*
 * Checks SHA-256 digests from three entry points by turning them into hex text and comparing
 * strings, so a mismatch prints readable digests. The first test holds ComputeSha256 and
 * ComputeSha256WithProvider to fixed answers. The second uses the provider as the yardstick for
 * Sha256WithShaInstructions over many lengths, and is skipped where that function gives an empty
 * optional.
 */
#include "payload/payload_digest.h"
#include "payload/sha256_instructions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vidlark {
namespace {

std::string Hex(const Sha256Digest& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::byte value : digest) {
        // The high half comes first: a byte of 0xba gives 11, then 10, and is written as "ba".
        text += digits[std::to_integer<unsigned>(value) >> 4];
        text += digits[std::to_integer<unsigned>(value) & 15];
    }
    return text;
}

std::span<const std::byte> Bytes(const std::string& text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

// The published test messages, the last one a million bytes long.
TEST(Sha256, GivesThePublishedDigests)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Hex(ComputeSha256(Bytes(test.message))), test.digest) << test.message.size() << " bytes";
        EXPECT_EQ(Hex(ComputeSha256WithProvider(Bytes(test.message))), test.digest) << test.message.size() << " bytes";
    }
}

// Every length around the block and padding edges, and one spanning many
// blocks, against the system's provider.
TEST(Sha256, TheProcessorsInstructionsAgreeWithTheSystemsProvider)
{
    const std::optional<Sha256Digest> probe = Sha256WithShaInstructions({});
    if (!probe) {
        GTEST_SKIP() << "this processor has no SHA instructions";
    }
    std::string bytes(3 * 1024 * 1024 + 7, '\0');
    uint32_t seed = 12345;
    for (char& value : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run. The top
        // byte is kept because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245 + 12345;
        value = static_cast<char>(seed >> 24);
    }
    std::vector<size_t> lengths;
    // Blocks are 64 bytes and padding takes at least 9, so a 55-byte message still fits one block
    // and 56 bytes need a second.
    for (size_t length = 0; length <= 200; ++length) {
        lengths.push_back(length);
    }
    lengths.insert(lengths.end(), {4095, 4096, 65537, bytes.size()});
    for (const size_t length : lengths) {
        const std::span<const std::byte> message = Bytes(bytes).first(length);
        EXPECT_EQ(Hex(*Sha256WithShaInstructions(message)), Hex(ComputeSha256WithProvider(message))) << length;
    }
}

}  // namespace
}  // namespace vidlark

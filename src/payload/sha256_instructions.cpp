/*
 * Computes SHA-256 with the x86 SHA instructions, or returns no digest where the processor lacks
 * them, so that the caller can take another way. The input's whole blocks are compressed straight
 * from the caller's memory; the remainder is padded in a local buffer and compressed from the same
 * running state. That state is in the standard word order between calls and is rearranged for the
 * instructions only inside the compression function.
 */
#include "payload/sha256_instructions.h"

#include <cpuid.h>
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace vidlark {

namespace {

constexpr std::array<uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<uint32_t, 8> InitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// CompressBlocks may run only when this returns true: on a processor without these instructions it
// would raise an illegal instruction fault. A CPUID leaf that is not supported counts as a no.
bool HasShaInstructions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    // Read before the second CPUID query, which overwrites `ecx`.
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return ssse3 && sse41 && (ebx & bit_SHA) != 0;
}

// Runs the compression function over `blocks` whole 64-byte blocks. The
// instructions keep the eight working words as ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressBlocks(std::array<uint32_t, 8>& state,
                                                                 const std::byte* data, size_t blocks)
{
    // Reverses the bytes in each 32-bit lane, as message words are big-endian: bytes 61 62 63 80
    // load as 0x61626380.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // Names give the words from the highest lane to the lowest. The state loads as DCBA and HGFE;
    // two shuffles, a byte shift and a blend regroup it.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // Four message words per group; from the fifth group on, each group
        // is made from the four before it, in the slot of the oldest.
        __m128i words[4];
        // Sixteen groups of four rounds. In group 4, slot 0 turns from words 0-3 into 16-19: msg1
        // takes words 0-7, the shifted pair supplies words 9-12, and msg2 finishes with words
        // 12-15.
        for (int group = 0; group < 16; ++group) {
            __m128i& current = words[group % 4];
            if (group < 4) {
                current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)),
                                           byteSwap);
            } else {
                const __m128i& previous = words[(group + 3) % 4];
                const __m128i withSigma0 = _mm_sha256msg1_epu32(current, words[(group + 1) % 4]);
                current = _mm_sha256msg2_epu32(
                    _mm_add_epi32(withSigma0, _mm_alignr_epi8(previous, words[(group + 2) % 4], 4)), previous);
            }
            __m128i schedule = _mm_add_epi32(
                current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&RoundConstants[4 * group])));
            // Each call runs two rounds and returns the new ABEF, while the old ABEF serves as the
            // new CDGH. The variables therefore swap roles here and swap back at the second call.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, schedule);
            // The instruction reads only the two low lanes, so the upper two sums move down.
            schedule = _mm_shuffle_epi32(schedule, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, schedule);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the regrouping, so that `state` again holds a to h in order for the next call.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace

std::optional<Sha256Digest> Sha256WithShaInstructions(std::span<const std::byte> bytes)
{
    // Processor features are queried once, on the first call.
    static const bool available = HasShaInstructions();
    if (!available) {
        return std::nullopt;
    }
    std::array<uint32_t, 8> state = InitialState;
    const size_t whole = bytes.size() / 64;
    CompressBlocks(state, bytes.data(), whole);

    // The rest, the 0x80 marker and the length in bits, big-endian, in one
    // or two final blocks.
    std::array<std::byte, 128> tail{};
    const size_t rest = bytes.size() % 64;
    // An empty span may have a null pointer, which memcpy must not get even for zero bytes.
    if (rest > 0) {
        std::memcpy(tail.data(), bytes.data() + whole * 64, rest);
    }
    tail[rest] = std::byte{0x80};
    // The marker takes one byte and the length eight: 55 left-over bytes just fill one block (55 +
    // 1 + 8 = 64), while 56 need a second.
    const size_t tailSize = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    for (int index = 0; index < 8; ++index) {
        // Fills backwards from the last byte: a 3-byte input has 24 bits, so the final byte is
        // 0x18 and the seven before it are zero.
        tail[tailSize - 1 - index] = static_cast<std::byte>(bits >> (8 * index));
    }
    CompressBlocks(state, tail.data(), tailSize / 64);

    Sha256Digest digest{};
    for (size_t word = 0; word < state.size(); ++word) {
        for (int index = 0; index < 4; ++index) {
            // Highest byte first: a word 0x6a09e667 is written as 6a 09 e6 67.
            digest[4 * word + index] = static_cast<std::byte>(state[word] >> (24 - 8 * index));
        }
    }
    return digest;
}

}  // namespace vidlark

// Escaping and unescaping the bytes 0x80-0xFF.

#include "eightBit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vectorSupport.h"

std::size_t escapedSize(std::string_view bytes) {
    std::size_t size = bytes.size();
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
#if defined(STOCK_TRIM_SSE2)
    // Where the processor can, the bytes from 0x80 up are counted 16 at a step, each
    // lane of the counts up to 255 of them before they are summed.
    const __m128i zero = _mm_setzero_si128();
    while (end - at >= 16) {
        const std::ptrdiff_t steps = std::min<std::ptrdiff_t>((end - at) / 16, 255);
        const char* const stop = at + 16 * steps;
        __m128i counts = zero;
        for (; at < stop; at += 16) {
            const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            counts = _mm_sub_epi8(counts, _mm_cmplt_epi8(step, zero));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        size += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; at < end; ++at) {
        size += static_cast<unsigned char>(*at) >> 7;
    }
    return size;
}

void escapeBytes(std::string_view bytes, char* out) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // 0xE9 becomes 0xC1 0xA9: bit 6 goes into the lead, the low six bits into the trail.
        if (byte < 0x80) {
            *out++ = c;
        } else {
            *out++ = static_cast<char>(0xC0 | ((byte >> 6) & 1));
            *out++ = static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

namespace {

constexpr std::uint64_t highBits = 0x8080808080808080U;

// The eight bytes at `at`.
std::uint64_t wordAt(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

std::string unescapeBytes(std::string_view text) {
    std::string bytes(text.size(), '\0');
    bytes.resize(unescapeBytes(text, &bytes[0]));
    return bytes;
}

std::size_t unescapeBytes(std::string_view text, char* out) {
    // An escape gives one byte for two, so what is written never passes the room of
    // what was read; eight ASCII bytes at a step hold no escape.
    char* const start = out;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const auto byte = static_cast<unsigned char>(*at);
        if (isEscapeLead(byte) && end - at >= 2) {
            *out++ = escapedByte(byte, static_cast<unsigned char>(at[1]));
            at += 2;
        } else if (end - at >= 8 && (wordAt(at) & highBits) == 0) {
            std::memcpy(out, at, 8);
            out += 8;
            at += 8;
        } else {
            *out++ = *at++;
        }
    }
    return static_cast<std::size_t>(out - start);
}

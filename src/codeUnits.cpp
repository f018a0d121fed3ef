// The width, byte order and detection of a file's code units.

#include "codeUnits.h"

#include <algorithm>

#include "surrogates.h"
#include "vectorSupport.h"

namespace {

// The high byte of the first lead surrogate and of the first trail surrogate.
constexpr unsigned leadSurrogateHigh = leadSurrogateFirst >> 8;
constexpr unsigned trailSurrogateHigh = trailSurrogateFirst >> 8;

constexpr std::size_t block = 64;

// Whether one of the units from `at` to `end` has a surrogate's high byte; `high`
// points at the high byte of the first unit.
bool holdsSurrogateHigh(const unsigned char* high, std::size_t at, std::size_t end) {
    unsigned surrogates = 0;
    for (std::size_t unit = at; unit < end; ++unit) {
        surrogates |= static_cast<unsigned>((high[2 * unit] & 0xF8) == leadSurrogateHigh);
    }
    return surrogates != 0;
}

#if defined(STOCK_TRIM_SSE2)
// The same for the whole block of units from `units`, eight units a vector.
bool blockHoldsSurrogateHigh(const unsigned char* units, bool bigEndian) {
    // A lane is read low byte first, so the high byte of a unit stored low byte first
    // is the lane's high byte.
    const __m128i bits = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x00F8 : 0xF800));
    const __m128i surrogate =
        _mm_set1_epi16(static_cast<short>(bigEndian ? leadSurrogateHigh : leadSurrogateFirst));
    __m128i any = _mm_setzero_si128();
    for (std::size_t i = 0; i < 2 * block; i += 16) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        any = _mm_or_si128(any, _mm_cmpeq_epi16(_mm_and_si128(lanes, bits), surrogate));
    }
    return _mm_movemask_epi8(any) != 0;
}
#endif

// Only the byte that holds a unit's high bits can make it a surrogate (0xD8-0xDB
// leads a pair, 0xDC-0xDF ends one). Blocks of units without such a byte, nearly all
// of any file, are passed over eight units a step with SSE2, else in a loop that the
// compiler can vectorize; the others are walked unit by unit.
bool losesUtf16Units(std::string_view bytes, pugi::xml_encoding encoding) {
    const bool bigEndian = codeUnitsBigEndian(encoding);
    const auto* const units = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const high = units + (bigEndian ? 0 : 1);
    const std::size_t count = bytes.size() / 2;
    std::size_t at = 0;
    while (at < count) {
        const std::size_t end = std::min(count, at + block);
#if defined(STOCK_TRIM_SSE2)
        const bool surrogates = end - at == block
                                    ? blockHoldsSurrogateHigh(units + 2 * at, bigEndian)
                                    : holdsSurrogateHigh(high, at, end);
#else
        const bool surrogates = holdsSurrogateHigh(high, at, end);
#endif
        if (!surrogates) {
            at = end;
            continue;
        }
        for (; at < end; ++at) {
            const unsigned char lead = high[2 * at];
            if ((lead & 0xF8) != leadSurrogateHigh) {
                continue;
            }
            if (lead >= trailSurrogateHigh || at + 1 == count ||
                (high[2 * (at + 1)] & 0xFC) != trailSurrogateHigh) {
                return true;
            }
            ++at;  // the pair's second unit, which may open the next block
        }
    }
    return false;
}

template <bool BigEndian>
bool losesUtf32Units(std::string_view bytes) {
    const std::size_t count = bytes.size() / 4;
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint32_t unit = fixedCodeUnitAt<4, BigEndian>(bytes.data(), at);
        if (unit > 0x10FFFF || isSurrogate(unit)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::size_t codeUnitSize(pugi::xml_encoding encoding) {
    switch (encoding) {
        case pugi::encoding_utf16_le:
        case pugi::encoding_utf16_be:
        case pugi::encoding_utf16:
            return 2;
        case pugi::encoding_utf32_le:
        case pugi::encoding_utf32_be:
        case pugi::encoding_utf32:
        case pugi::encoding_wchar:
            return 4;
        default:
            return 1;
    }
}

bool codeUnitsBigEndian(pugi::xml_encoding encoding) {
    return encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
}

std::uint32_t codeUnitAt(std::string_view bytes, std::size_t index, pugi::xml_encoding encoding) {
    const std::size_t width = codeUnitSize(encoding);
    if (index >= bytes.size() / width) {
        return 0;
    }
    const bool bigEndian = codeUnitsBigEndian(encoding);
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t at = index * width + (bigEndian ? i : width - 1 - i);
        unit = (unit << 8) | static_cast<unsigned char>(bytes[at]);
    }
    return unit;
}

pugi::xml_encoding codeUnitEncoding(std::string_view bytes) {
    pugi::xml_document probe;
    return probe
        .load_buffer(bytes.data(), std::min<std::size_t>(bytes.size(), 4), pugi::parse_default,
                     pugi::encoding_auto)
        .encoding;
}

bool losesUnitsInUtf8(std::string_view bytes, pugi::xml_encoding encoding) {
    switch (codeUnitSize(encoding)) {
        case 2:
            return losesUtf16Units(bytes, encoding);
        case 4:
            return codeUnitsBigEndian(encoding) ? losesUtf32Units<true>(bytes)
                                                : losesUtf32Units<false>(bytes);
        default:
            return false;
    }
}

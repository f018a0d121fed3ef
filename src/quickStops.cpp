// The search for the byte scan's quick stops: a plain loop that compilers take in
// vectors of their own, and on x86 sixteen bytes a step with SSE2 or thirty-two with
// AVX2, where the processor has it.

#include "quickStops.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codeUnits.h"
#include "vectorSupport.h"

namespace {

// A block is 64 bytes: most blocks hold no stop, and one test of a whole block costs
// less than one for each vector. A block with stops is taken only while all its
// possible positions fit.
constexpr std::size_t block = 64;

constexpr std::array<bool, 256> stopBytes = [] {
    std::array<bool, 256> stops{};
    stops[0] = stops['&'] = stops['?'] = stops['!'] = true;
    return stops;
}();

// Appends the stops of `bytes` from `from` on, one byte at a time, until the end or
// until the positions are full; returns where it stopped.
std::size_t appendPlainly(std::string_view bytes, std::size_t from, QuickStops& found) {
    const auto* const unsignedBytes = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = from;
    for (; at < bytes.size() && found.count < QuickStops::capacity; ++at) {
        if (stopBytes[unsignedBytes[at]]) {
            found.positions[found.count++] = at;
        }
    }
    return at;
}

// The lesser of two bytes.
unsigned char lesser(unsigned char one, unsigned char other) {
    return one < other ? one : other;
}

// Whether the block from `unsignedBytes` holds a stop. A byte is one where it, or it with
// the bits of "&", "?" or "!" flipped, is 0, so the least of these over the block
// is then 0: minima without a branch or a table, which compilers take in the vectors
// of whatever processor they build for.
bool blockHoldsStop(const unsigned char* unsignedBytes) {
    unsigned char least = 0xFF;
    for (std::size_t i = 0; i < block; ++i) {
        const unsigned char byte = unsignedBytes[i];
        const unsigned char ampersand = byte ^ static_cast<unsigned char>('&');
        const unsigned char question = byte ^ static_cast<unsigned char>('?');
        const unsigned char bang = byte ^ static_cast<unsigned char>('!');
        least = lesser(lesser(least, lesser(byte, ampersand)), lesser(question, bang));
    }
    return least == 0;
}

void searchPlainly(std::string_view bytes, std::size_t from, QuickStops& found) {
    found.count = 0;
    const auto* const unsignedBytes = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = from;
    for (; at + block <= bytes.size(); at += block) {
        if (!blockHoldsStop(unsignedBytes + at)) {
            continue;
        }
        if (found.count + block > QuickStops::capacity) {
            found.end = at;
            return;
        }
        appendPlainly(bytes.substr(0, at + block), at, found);
    }
    found.end = appendPlainly(bytes, at, found);
}

// The searches over code units of 2 or 4 bytes, one form for each width and byte
// order, so that a unit is read without a test of the encoding.
template <std::size_t Width, bool BigEndian>
bool isStopUnit(const char* bytes, std::size_t at) {
    const std::uint32_t unit = fixedCodeUnitAt<Width, BigEndian>(bytes, at);
    return unit < stopBytes.size() && stopBytes[unit];
}

// Appends the stops of the units from `from` to `end`, one at a time, until the
// positions are full; returns where it stopped.
template <std::size_t Width, bool BigEndian>
std::size_t appendUnitsPlainly(std::string_view bytes, std::size_t from, std::size_t end,
                               QuickStops& found) {
    std::size_t at = from;
    for (; at < end && found.count < QuickStops::capacity; ++at) {
        if (isStopUnit<Width, BigEndian>(bytes.data(), at)) {
            found.positions[found.count++] = at;
        }
    }
    return at;
}

// The units of a block; as with bytes, a unit is a stop where it, or it with the bits
// of "&", "?" or "!" flipped, is 0.
template <std::size_t Width, bool BigEndian>
bool unitBlockHoldsStop(const char* bytes, std::size_t at) {
    std::uint32_t least = 0xFFFFFFFF;
    for (std::size_t i = at; i < at + block / Width; ++i) {
        const std::uint32_t unit = fixedCodeUnitAt<Width, BigEndian>(bytes, i);
        const std::uint32_t ampersand = unit ^ static_cast<std::uint32_t>('&');
        const std::uint32_t question = unit ^ static_cast<std::uint32_t>('?');
        const std::uint32_t bang = unit ^ static_cast<std::uint32_t>('!');
        least = std::min(std::min(least, std::min(unit, ampersand)), std::min(question, bang));
    }
    return least == 0;
}

template <std::size_t Width, bool BigEndian>
void searchUnitsPlainly(std::string_view bytes, std::size_t from, QuickStops& found) {
    constexpr std::size_t unitsPerBlock = block / Width;
    const std::size_t count = bytes.size() / Width;
    found.count = 0;
    std::size_t at = from;
    for (; at + unitsPerBlock <= count; at += unitsPerBlock) {
        if (!unitBlockHoldsStop<Width, BigEndian>(bytes.data(), at)) {
            continue;
        }
        if (found.count + unitsPerBlock > QuickStops::capacity) {
            found.end = at;
            return;
        }
        appendUnitsPlainly<Width, BigEndian>(bytes, at, at + unitsPerBlock, found);
    }
    found.end = appendUnitsPlainly<Width, BigEndian>(bytes, at, count, found);
}

#if defined(STOCK_TRIM_SSE2)

// Appends the positions of `mask`'s bits, counted from `at`.
void appendMask(std::uint64_t mask, std::size_t at, QuickStops& found) {
    for (; mask != 0; mask &= mask - 1) {
        found.positions[found.count++] = at + lowestSetBit(mask);
    }
}

// The mask of the 64 bytes of a block's four vectors of stops, the first vector in the
// low bits; 0 without a test of each vector where none holds a stop.
std::uint64_t maskOfBlock(const __m128i stops[4]) {
    const __m128i any =
        _mm_or_si128(_mm_or_si128(stops[0], stops[1]), _mm_or_si128(stops[2], stops[3]));
    if (_mm_movemask_epi8(any) == 0) {
        return 0;
    }
    std::uint64_t mask = 0;
    for (int i = 3; i >= 0; --i) {
        mask = (mask << 16) | static_cast<unsigned>(_mm_movemask_epi8(stops[i]));
    }
    return mask;
}

// A vector lane of 8, 16 or 32 bits that holds `unit` as the file stores it; the
// processor reads a lane low byte first.
template <std::size_t Width, bool BigEndian>
constexpr std::uint32_t storedUnit(std::uint32_t unit) {
    return BigEndian ? unit << (8 * (Width - 1)) : unit;
}

// Where the lanes of `bytes16` equal `unit`, lanes of `Width` bytes.
template <std::size_t Width, bool BigEndian>
__m128i lanesEqual(__m128i bytes16, std::uint32_t unit) {
    const std::uint32_t stored = storedUnit<Width, BigEndian>(unit);
    if (Width == 1) {
        return _mm_cmpeq_epi8(bytes16, _mm_set1_epi8(static_cast<char>(stored)));
    }
    if (Width == 2) {
        return _mm_cmpeq_epi16(bytes16, _mm_set1_epi16(static_cast<short>(stored)));
    }
    return _mm_cmpeq_epi32(bytes16, _mm_set1_epi32(static_cast<int>(stored)));
}

// Sixteen bytes a step, four at once: a block of 64 bytes, most of which hold no
// stop. With units of 2 or 4 bytes, a lane that equals a stop sets the mask's bits of
// all its bytes, and only its first counts.
template <std::size_t Width, bool BigEndian>
void searchSse2(std::string_view bytes, std::size_t from, QuickStops& found) {
    constexpr std::size_t unitsPerBlock = block / Width;
    constexpr std::uint64_t firstByteOfEachUnit =
        Width == 1 ? ~0ULL : (Width == 2 ? 0x5555555555555555ULL : 0x1111111111111111ULL);
    const char* const data = bytes.data();
    const std::size_t count = bytes.size() / Width;
    const auto stopsIn = [data](std::size_t unit) {
        const __m128i bytes16 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + unit * Width));
        return _mm_or_si128(_mm_or_si128(lanesEqual<Width, BigEndian>(bytes16, 0),
                                         lanesEqual<Width, BigEndian>(bytes16, '&')),
                            _mm_or_si128(lanesEqual<Width, BigEndian>(bytes16, '!'),
                                         lanesEqual<Width, BigEndian>(bytes16, '?')));
    };
    constexpr std::size_t unitsPerVector = 16 / Width;
    found.count = 0;
    std::size_t at = from;
    for (; at + unitsPerBlock <= count; at += unitsPerBlock) {
        const __m128i stops[] = {stopsIn(at), stopsIn(at + unitsPerVector),
                                 stopsIn(at + 2 * unitsPerVector),
                                 stopsIn(at + 3 * unitsPerVector)};
        const std::uint64_t mask = maskOfBlock(stops);
        if (mask == 0) {
            continue;
        }
        if (found.count + unitsPerBlock > QuickStops::capacity) {
            found.end = at;
            return;
        }
        for (std::uint64_t units = mask & firstByteOfEachUnit; units != 0; units &= units - 1) {
            found.positions[found.count++] = at + lowestSetBit(units) / Width;
        }
    }
    found.end = Width == 1 ? appendPlainly(bytes, at, found)
                           : appendUnitsPlainly<Width, BigEndian>(bytes, at, count, found);
}

#if defined(STOCK_TRIM_AVX2)

// Each of the stops has a low half-byte of its own (NUL 0, "!" 1, "&" 6, "?" 15), so
// one shuffle gives for every byte the one stop it could be, and one comparison tells
// whether it is. A byte of 0x80 or more shuffles to 0, which it never equals.
STOCK_TRIM_AVX2_FUNCTION inline __m256i stopsIn32(const unsigned char* at, __m256i candidates) {
    const __m256i bytes32 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_cmpeq_epi8(bytes32, _mm256_shuffle_epi8(candidates, bytes32));
}

// The mask of the 64 stops of two vectors, the first vector in the low half.
STOCK_TRIM_AVX2_FUNCTION inline std::uint64_t maskOf(__m256i low, __m256i high) {
    const auto lowMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
    const auto highMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
    return static_cast<std::uint64_t>(highMask) << 32 | lowMask;
}

// The stops of the 128 bytes from `at`, a vector for each 32.
STOCK_TRIM_AVX2_FUNCTION inline void stopsIn128(const unsigned char* at, __m256i candidates,
                                                __m256i stops[4]) {
    for (std::size_t i = 0; i < 4; ++i) {
        stops[i] = stopsIn32(at + 32 * i, candidates);
    }
}

// Whether any of four vectors of stops holds one.
STOCK_TRIM_AVX2_FUNCTION inline bool anyStop(const __m256i stops[4]) {
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(stops[0], stops[1]), _mm256_or_si256(stops[2], stops[3]));
    return _mm256_testz_si256(any, any) == 0;
}

// Appends the stops of the two blocks from `at`, four vectors of them, unless the
// positions might not hold them; returns whether they did.
STOCK_TRIM_AVX2_FUNCTION inline bool appendTwoBlocks(const __m256i stops[4], std::size_t at,
                                                     QuickStops& found) {
    if (!anyStop(stops)) {
        return true;
    }
    if (found.count + 2 * block > QuickStops::capacity) {
        found.end = at;
        return false;
    }
    appendMask(maskOf(stops[0], stops[1]), at, found);
    appendMask(maskOf(stops[2], stops[3]), at + block, found);
    return true;
}

STOCK_TRIM_AVX2_FUNCTION void searchAvx2(std::string_view bytes, std::size_t from,
                                         QuickStops& found) {
    const auto* const unsignedBytes = reinterpret_cast<const unsigned char*>(bytes.data());
    const __m128i half =
        _mm_setr_epi8(0, '!', -1, -1, -1, -1, '&', -1, -1, -1, -1, -1, -1, -1, -1, '?');
    const __m256i candidates = _mm256_broadcastsi128_si256(half);
    found.count = 0;
    // Four blocks a step, tested at once, as most hold no stop: the loop's own
    // instructions are a good part of the cost.
    std::size_t at = from;
    for (; at + 4 * block <= bytes.size(); at += 4 * block) {
        __m256i first[4];
        __m256i second[4];
        stopsIn128(unsignedBytes + at, candidates, first);
        stopsIn128(unsignedBytes + at + 2 * block, candidates, second);
        const __m256i pairs[] = {
            _mm256_or_si256(first[0], first[1]), _mm256_or_si256(first[2], first[3]),
            _mm256_or_si256(second[0], second[1]), _mm256_or_si256(second[2], second[3])};
        if (anyStop(pairs) && (!appendTwoBlocks(first, at, found) ||
                               !appendTwoBlocks(second, at + 2 * block, found))) {
            return;
        }
    }
    if (at + 2 * block <= bytes.size()) {
        __m256i last[4];
        stopsIn128(unsignedBytes + at, candidates, last);
        if (!appendTwoBlocks(last, at, found)) {
            return;
        }
        at += 2 * block;
    }
    found.end = appendPlainly(bytes, at, found);
}

#endif
#endif

}  // namespace

QuickStopSearch fastestQuickStopSearch() {
#if defined(STOCK_TRIM_AVX2)
    static const bool avx2 = processorRunsAvx2();
    if (avx2) {
        return searchAvx2;
    }
#endif
#if defined(STOCK_TRIM_SSE2)
    return searchSse2<1, false>;
#else
    return searchPlainly;
#endif
}

std::vector<QuickStopSearch> quickStopSearches() {
    std::vector<QuickStopSearch> searches{searchPlainly};
#if defined(STOCK_TRIM_SSE2)
    searches.push_back(searchSse2<1, false>);
#endif
#if defined(STOCK_TRIM_AVX2)
    if (processorRunsAvx2()) {
        searches.push_back(searchAvx2);
    }
#endif
    return searches;
}

namespace {

template <std::size_t Width, bool BigEndian>
std::vector<QuickStopSearch> unitSearches() {
    std::vector<QuickStopSearch> searches{searchUnitsPlainly<Width, BigEndian>};
#if defined(STOCK_TRIM_SSE2)
    searches.push_back(searchSse2<Width, BigEndian>);
#endif
    return searches;
}

template <std::size_t Width, bool BigEndian>
QuickStopSearch fastestUnitSearch() {
#if defined(STOCK_TRIM_SSE2)
    return searchSse2<Width, BigEndian>;
#else
    return searchUnitsPlainly<Width, BigEndian>;
#endif
}

}  // namespace

std::vector<QuickStopSearch> quickStopSearches(std::size_t width, bool bigEndian) {
    switch (width) {
        case 2:
            return bigEndian ? unitSearches<2, true>() : unitSearches<2, false>();
        case 4:
            return bigEndian ? unitSearches<4, true>() : unitSearches<4, false>();
        default:
            return quickStopSearches();
    }
}

QuickStopSearch fastestQuickStopSearch(std::size_t width, bool bigEndian) {
    switch (width) {
        case 2:
            return bigEndian ? fastestUnitSearch<2, true>() : fastestUnitSearch<2, false>();
        case 4:
            return bigEndian ? fastestUnitSearch<4, true>() : fastestUnitSearch<4, false>();
        default:
            return fastestQuickStopSearch();
    }
}

std::string quickStopFormsCompiled() {
    std::string forms = "plain";
#if defined(STOCK_TRIM_SSE2)
    forms += " sse2";
#endif
#if defined(STOCK_TRIM_AVX2)
    forms += " avx2";
#endif
    return forms;
}

// UTF-16: the surrogates, and decoding code units to UTF-8.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-16 writes a character beyond U+FFFF as two surrogates, a lead (0xD800-0xDBFF)
// followed by a trail (0xDC00-0xDFFF). No character has a surrogate's value.
constexpr std::uint32_t leadSurrogateFirst = 0xD800;
constexpr std::uint32_t trailSurrogateFirst = 0xDC00;
constexpr std::uint32_t surrogateLast = 0xDFFF;

// Whether `value` is a surrogate, lead or trail.
constexpr bool isSurrogate(std::uint32_t value) {
    return value >= leadSurrogateFirst && value <= surrogateLast;
}

// Whether `unit` is a lead surrogate, the first of a pair.
constexpr bool isLeadSurrogate(std::uint32_t unit) {
    return unit >= leadSurrogateFirst && unit < trailSurrogateFirst;
}

// Whether `unit` is a trail surrogate, the second of a pair.
constexpr bool isTrailSurrogate(std::uint32_t unit) {
    return unit >= trailSurrogateFirst && unit <= surrogateLast;
}

// What decodeUtf16 does with the bytes that are no part of a character: a surrogate
// without its other half, and an odd last byte.
enum class Utf16Strays { refuse, drop };

// Appends to `text` the UTF-8 of the UTF-16 code units in `bytes` (big-endian when
// `bigEndian`, else little-endian). With `Utf16Strays::drop` the strays are left out
// and the rest decoded; with `refuse` a stray makes it return false, what it
// appended then being of no use. True otherwise.
bool decodeUtf16(std::string_view bytes, bool bigEndian, Utf16Strays strays, std::string& text);

// The surrogates of UTF-16, which are no characters.

#pragma once

#include <cstdint>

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

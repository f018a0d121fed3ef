// The code units of a file in UTF-8, UTF-16 or UTF-32, as the XML library reads them.

#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

// The number of bytes of one code unit of `encoding`: 2 for UTF-16, 4 for UTF-32,
// else 1.
std::size_t codeUnitSize(pugi::xml_encoding encoding);

// The encoding whose code units the library will read `bytes` in. It tells UTF-16
// and UTF-32 by the first four bytes alone (a byte-order mark, or "<" and "?" with
// zero bytes); Latin-1 and UTF-8, which it tells apart by the declaration, both have
// bytes for code units.
pugi::xml_encoding codeUnitEncoding(std::string_view bytes);

// Whether the code units of `encoding` have their high byte first (UTF-16 BE, UTF-32
// BE); the others, and UTF-16 and UTF-32 of no stated order, are read low byte first.
bool codeUnitsBigEndian(pugi::xml_encoding encoding);

// The code unit at `index` of `bytes` in `encoding`; 0 past the last whole one.
std::uint32_t codeUnitAt(std::string_view bytes, std::size_t index, pugi::xml_encoding encoding);

// The code unit at `index` of `bytes`, units of `Width` bytes with the high byte first
// or last: for the loops that decide the encoding once per file, not once per unit.
// The unit must be whole within the bytes.
template <std::size_t Width, bool BigEndian>
std::uint32_t fixedCodeUnitAt(const char* bytes, std::size_t index) {
    // Written out for each width, so that compilers make one load of it (and a byte
    // swap where the processor's order differs).
    const auto* const at = reinterpret_cast<const unsigned char*>(bytes) + index * Width;
    if constexpr (Width == 1) {
        return at[0];
    } else if constexpr (Width == 2) {
        return BigEndian ? (std::uint32_t{at[0]} << 8 | at[1])
                         : (std::uint32_t{at[1]} << 8 | at[0]);
    } else {
        return BigEndian ? (std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
                            std::uint32_t{at[2]} << 8 | at[3])
                         : (std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 |
                            std::uint32_t{at[1]} << 8 | at[0]);
    }
}

// Whether `bytes`, a file that the XML library reads in `encoding`, holds a code unit
// that the library's conversion to UTF-8 would drop or could not write as a
// character: in UTF-16 a surrogate without its other half, in UTF-32 a surrogate or
// a value beyond U+10FFFF. Always false for an encoding of 8-bit code units, whose
// bytes go through as they are.
bool losesUnitsInUtf8(std::string_view bytes, pugi::xml_encoding encoding);

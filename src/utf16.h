// UTF-16: the surrogates, and decoding code units to UTF-8.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "surrogates.h"

// What decodeUtf16 does with the bytes that are no part of a character: a surrogate
// without its other half, and an odd last byte.
enum class Utf16Strays { refuse, drop };

// Appends to `text` the UTF-8 of the UTF-16 code units in `bytes` (big-endian when
// `bigEndian`, else little-endian). With `Utf16Strays::drop` the strays are left out
// and the rest decoded; with `refuse` a stray makes it return false, what it
// appended then being of no use. True otherwise.
bool decodeUtf16(std::string_view bytes, bool bigEndian, Utf16Strays strays, std::string& text);

// UTF-8: encoding a character, and checking text.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends the UTF-8 bytes of `character` to `out`, as the XML library's encoder
// writes them: beyond U+10FFFF (which only UTF-32 can hold) it keeps the low bits
// of the first of four bytes.
void appendUtf8(std::string& out, std::uint32_t character);

// Whether `text` is valid UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF).
bool isUtf8(std::string_view text);

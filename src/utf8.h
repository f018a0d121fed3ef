// UTF-8: encoding a character, decoding one, and checking text.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the UTF-8 bytes of `character` at `out` and returns their end, as the XML
// library's encoder writes them: beyond U+10FFFF (which only UTF-32 can hold) it
// keeps the low bits of the first of four bytes.
char* writeUtf8(char* out, std::uint32_t character);

// Appends the UTF-8 bytes of `character` to `out`, as writeUtf8 writes them.
void appendUtf8(std::string& out, std::uint32_t character);

// The length of the UTF-8 character that starts at `at` (before `end`), its value
// in `character`; 0 when the bytes there are not valid UTF-8 (see isUtf8).
std::size_t utf8CharacterAt(const unsigned char* at, const unsigned char* end,
                            std::uint32_t& character);

// Whether `text` is valid UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF).
bool isUtf8(std::string_view text);

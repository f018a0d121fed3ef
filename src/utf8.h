#pragma once

#include <cstdint>
#include <string>

// Appends the UTF-8 bytes of `character` to `out`, as the XML library's encoder
// writes them: beyond U+10FFFF (which only UTF-32 can hold) it keeps the low bits
// of the first of four bytes.
void appendUtf8(std::string& out, std::uint32_t character);

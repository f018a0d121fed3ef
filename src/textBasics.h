// Small facts about text that several files share: the UTF-8 byte-order mark, XML's
// whitespace, and ASCII letters and their case.

#pragma once

#include <cstdint>
#include <string_view>

// U+FEFF in UTF-8, the mark that Notepad and other Windows programs write first.
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Whether `c` is whitespace to XML (and to the XML library): a space, tab, carriage
// return or line feed.
constexpr bool isXmlSpace(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether `c` is an ASCII letter, capital or small.
constexpr bool isAsciiLetter(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `c` with an ASCII capital made small; every other byte as it is.
constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

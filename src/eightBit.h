// The escape of a file's bytes 0x80-0xFF, so that an 8-bit file passes the XML library unchanged.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A stock file in an 8-bit character set other than Latin-1 (windows-1250,
// ISO-8859-2, ...) is read by the XML library byte for byte as if it were UTF-8.
// Its bytes 0x80-0xFF would then stand among the UTF-8 bytes of the characters that
// references decode to, and nothing could tell the two apart when the file is
// written again. So before the load each such byte is escaped as two bytes: 0xC0
// or 0xC1 and a continuation byte, an overlong form that no reference decodes to
// and that the library carries through names, text, attributes and CDATA as it
// carries any other bytes. Whatever reads or writes the document takes it back.

// The size of `bytes` once escaped.
std::size_t escapedSize(std::string_view bytes);

// Writes `bytes` escaped to `out`, which has room for escapedSize(bytes) bytes.
void escapeBytes(std::string_view bytes, char* out);

// Whether `byte` starts the escape of a byte.
inline bool isEscapeLead(unsigned char byte) {
    return (byte & 0xFE) == 0xC0;
}

// The byte that the escape `lead`, `trail` stands for.
inline char escapedByte(unsigned char lead, unsigned char trail) {
    return static_cast<char>(0x80 | ((lead & 1) << 6) | (trail & 0x3F));
}

// `text` of an escaped document with every escape turned back into its byte.
std::string unescapeBytes(std::string_view text);

// Writes unescapeBytes(text) to `out`, which has room for text.size() bytes, and
// returns its size.
std::size_t unescapeBytes(std::string_view text, char* out);

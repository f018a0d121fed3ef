// Escaping and unescaping the bytes 0x80-0xFF.

#include "eightBit.h"

// Escaping makes two bytes of each byte from 0x80 up, and unescaping joins them again. The size is
// counted first by adding each byte's top bit.
std::size_t escapedSize(std::string_view bytes) {
    std::size_t size = bytes.size();
    for (const char c : bytes) {
        size += static_cast<unsigned char>(c) >> 7;
    }
    return size;
}

void escapeBytes(std::string_view bytes, char* out) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // 0xE9 becomes 0xC1 0xA9: bit 6 goes into the lead, the low six bits into the trail.
        if (byte < 0x80) {
            *out++ = c;
        } else {
            *out++ = static_cast<char>(0xC0 | ((byte >> 6) & 1));
            *out++ = static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

std::string unescapeBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lead in the last place has no trail and is copied unchanged.
        if (isEscapeLead(byte) && i + 1 < text.size()) {
            bytes += escapedByte(byte, static_cast<unsigned char>(text[++i]));
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The UTF-8 encoder, decoder and validity check.

#include "utf8.h"

#include "surrogates.h"

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

// Writes no terminator and does not check the room at `out`, which may need four bytes, nor refuse
// surrogates. U+20AC takes the three-byte branch and gives E2 82 AC.
char* writeUtf8(char* out, std::uint32_t character) {
    if (character < 0x80) {
        *out++ = static_cast<char>(character);
    } else if (character < 0x800) {
        *out++ = static_cast<char>(0xC0 | (character >> 6));
        *out++ = static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (character >> 12));
        *out++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (character & 0x3F));
    } else {
        *out++ = static_cast<char>(static_cast<std::uint8_t>(0xF0 | (character >> 18)));
        *out++ = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (character & 0x3F));
    }
    return out;
}

void appendUtf8(std::string& out, std::uint32_t character) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(writeUtf8(bytes, character) - bytes));
}

// The lead byte is read before any check, so `at` must not equal `end`. `character` is written
// only on success.
std::size_t utf8CharacterAt(const unsigned char* at, const unsigned char* end,
                            std::uint32_t& character) {
    const unsigned char lead = *at;
    std::size_t length = 1;
    std::uint32_t code = lead;
    // C0 and C1 could only start overlong forms of ASCII; beginning at C2 spares two-byte
    // characters the overlong test below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0x80) {
        return 0;
    }
    // Must come before the loop, which reads `length` bytes in all: a character cut off by `end`
    // is refused here.
    if (static_cast<std::size_t>(end - at) < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(at[i])) {
            return 0;
        }
        code = (code << 6) | (at[i] & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, and F4 90 80 80 to
    // 0x110000.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || isSurrogate(code) || code > 0x10FFFF) {
        return 0;
    }
    character = code;
    return length;
}

// Empty text is valid. Each step moves on by at least one byte, so the loop ends.
bool isUtf8(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    std::uint32_t character = 0;
    while (at < end) {
        const std::size_t length = utf8CharacterAt(at, end, character);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

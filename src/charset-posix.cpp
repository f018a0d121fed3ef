// The characters of an 8-bit set, from glibc's iconv.

#include <iconv.h>

#include <cstddef>
#include <memory>

#include "charset.h"

std::optional<Charset> ansiCharset() {
    return std::nullopt;
}

std::optional<std::array<std::uint32_t, 256>> convertedCharacters(const Charset& charset) {
    const iconv_t opened = iconv_open("UTF-32LE", charset.iconvName);
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    const std::unique_ptr<void, int (*)(iconv_t)> descriptor(opened, iconv_close);
    std::array<std::uint32_t, 256> characters{};
    for (std::size_t byte = 0; byte < characters.size(); ++byte) {
        char in[1] = {static_cast<char>(byte)};
        char* inNext = in;
        std::size_t inLeft = 1;
        // Room for two characters: a set that composes or splits characters may give
        // more than one, which is no character of its own.
        unsigned char out[8] = {};
        char* outNext = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        // Back to the initial state, whatever the byte before left. Without
        // "//TRANSLIT" glibc refuses a byte that is no character of the set; the
        // second call writes what a set that composes characters still holds back.
        iconv(descriptor.get(), nullptr, nullptr, nullptr, nullptr);
        const bool converted = iconv(descriptor.get(), &inNext, &inLeft, &outNext, &outLeft) == 0 &&
                               iconv(descriptor.get(), nullptr, nullptr, &outNext, &outLeft) == 0;
        characters[byte] = CharsetTable::noCharacter;
        if (converted && inLeft == 0 && outLeft == sizeof out - 4) {
            characters[byte] =
                static_cast<std::uint32_t>(out[0]) | static_cast<std::uint32_t>(out[1]) << 8 |
                static_cast<std::uint32_t>(out[2]) << 16 | static_cast<std::uint32_t>(out[3]) << 24;
        }
    }
    return characters;
}

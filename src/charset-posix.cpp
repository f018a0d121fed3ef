// The characters of an 8-bit set, and texts of any set converted, from glibc's iconv.

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>

#include "charset.h"

namespace {

using Descriptor = std::unique_ptr<void, int (*)(iconv_t)>;

Descriptor openToUtf(const char* to, const char* from) {
    const iconv_t opened = iconv_open(to, from);
    return Descriptor(opened == reinterpret_cast<iconv_t>(-1) ? nullptr : opened, iconv_close);
}

}  // namespace

std::optional<Charset> ansiCharset() {
    return std::nullopt;
}

std::optional<Charset> oemCharset() {
    return std::nullopt;
}

bool isSingleByte(const Charset& charset) {
    // Asked once per set and run; the tool runs on one thread.
    static std::map<unsigned int, bool> known;
    const auto found = known.find(charset.codePage);
    if (found != known.end()) {
        return found->second;
    }
    const Descriptor descriptor = openToUtf("UTF-32LE", charset.iconvName);
    bool single = true;
    // A lead byte alone is an incomplete character.
    for (std::size_t byte = 0x80; descriptor && byte < 0x100 && single; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        char* inNext = in;
        std::size_t inLeft = 1;
        char out[8];
        char* outNext = out;
        std::size_t outLeft = sizeof out;
        iconv(descriptor.get(), nullptr, nullptr, nullptr, nullptr);
        single = !(iconv(descriptor.get(), &inNext, &inLeft, &outNext, &outLeft) ==
                       static_cast<std::size_t>(-1) &&
                   errno == EINVAL);
    }
    known.emplace(charset.codePage, single);
    return single;
}

bool convertToUtf8(const Charset& charset, std::string_view bytes, std::string& utf8) {
    const Descriptor descriptor = openToUtf("UTF-8", charset.iconvName);
    if (!descriptor) {
        return false;
    }
    // A byte gives at most one character, of at most four bytes.
    std::string out(4 * bytes.size() + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* next = &out[0];
    std::size_t outLeft = out.size();
    // Without "//TRANSLIT" glibc refuses what is no character of the set.
    if (iconv(descriptor.get(), &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(descriptor.get(), nullptr, nullptr, &next, &outLeft) ==
            static_cast<std::size_t>(-1)) {
        return false;
    }
    utf8.append(out.data(), out.size() - outLeft);
    return true;
}

std::optional<std::array<std::uint32_t, 256>> convertedCharacters(const Charset& charset) {
    const Descriptor descriptor = openToUtf("UTF-32LE", charset.iconvName);
    if (!descriptor) {
        return std::nullopt;
    }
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

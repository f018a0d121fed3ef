// The characters of an 8-bit set, from the Windows code page API.

#include <windows.h>

#include <cstddef>

#include "charset.h"

std::optional<Charset> ansiCharset() {
    const unsigned int codePage = GetACP();
    if (codePage == CP_UTF8) {
        return std::nullopt;
    }
    const std::optional<Charset> known = charsetOfCodePage(codePage);
    return known ? known : Charset{codePage, ""};
}

namespace {

// The character of `byte` in `codePage`, when it is one and comes back to the byte
// exactly (no best fit, no default character); otherwise noCharacter.
std::uint32_t characterOf(char byte, unsigned int codePage) {
    const char in[1] = {byte};
    wchar_t wide[2] = {};
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in, 1, wide, 2) != 1 ||
        (wide[0] >= 0xD800 && wide[0] <= 0xDFFF)) {
        return CharsetTable::noCharacter;
    }
    char back[2] = {};
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, 1, back, 2, nullptr,
                            &usedDefault) != 1 ||
        usedDefault || back[0] != byte) {
        return CharsetTable::noCharacter;
    }
    return wide[0];
}

}  // namespace

std::optional<std::array<std::uint32_t, 256>> convertedCharacters(const Charset& charset) {
    if (!IsValidCodePage(charset.codePage)) {
        return std::nullopt;
    }
    std::array<std::uint32_t, 256> characters{};
    for (std::size_t byte = 0; byte < characters.size(); ++byte) {
        characters[byte] = characterOf(static_cast<char>(byte), charset.codePage);
    }
    return characters;
}

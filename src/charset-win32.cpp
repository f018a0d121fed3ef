// The characters of an 8-bit set, and texts of any code page converted, from the
// Windows code page API.

#include <windows.h>

#include <cstddef>
#include <vector>

#include "charset.h"
#include "surrogates.h"

namespace {

std::optional<Charset> codePageCharset(unsigned int codePage) {
    if (codePage == CP_UTF8) {
        return std::nullopt;
    }
    const std::optional<Charset> known = charsetOfCodePage(codePage);
    return known ? known : Charset{codePage, ""};
}

}  // namespace

std::optional<Charset> ansiCharset() {
    return codePageCharset(GetACP());
}

std::optional<Charset> oemCharset() {
    return codePageCharset(GetOEMCP());
}

bool isSingleByte(const Charset& charset) {
    CPINFO info;
    return GetCPInfo(charset.codePage, &info) == 0 || info.MaxCharSize == 1;
}

bool convertToUtf8(const Charset& charset, std::string_view bytes, std::string& utf8) {
    if (bytes.empty()) {
        return true;
    }
    const int size = static_cast<int>(bytes.size());
    // A byte gives at most one UTF-16 unit.
    std::vector<wchar_t> wide(bytes.size());
    const int units = MultiByteToWideChar(charset.codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                          size, wide.data(), size);
    if (units <= 0) {
        return false;
    }
    // A unit gives at most three bytes of UTF-8.
    std::string out(3 * static_cast<std::size_t>(units), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), units, &out[0],
                            static_cast<int>(out.size()), nullptr, nullptr);
    if (written <= 0) {
        return false;
    }
    utf8.append(out.data(), static_cast<std::size_t>(written));
    return true;
}

namespace {

// The character of `byte` in `codePage`, when it is one and comes back to the byte
// exactly (no best fit, no default character); otherwise noCharacter.
std::uint32_t characterOf(char byte, unsigned int codePage) {
    const char in[1] = {byte};
    wchar_t wide[2] = {};
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in, 1, wide, 2) != 1 ||
        isSurrogate(wide[0])) {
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

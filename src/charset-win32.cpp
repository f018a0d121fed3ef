// Character set conversion through the Windows code page API.

#include <windows.h>

#include <string>

#include "charset.h"

namespace {

// `bytes` in `codePage` as UTF-16; nothing when a byte sequence is no character.
std::optional<std::wstring> toWide(std::string_view bytes, unsigned int codePage) {
    if (bytes.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(bytes.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, &wide[0], length) !=
        length) {
        return std::nullopt;
    }
    return wide;
}

// `wide` in `codePage`; nothing when a character has no exact form there. For
// UTF-8 an invalid character fails; for another code page the converter would put
// a best fit or the default character in, which `usedDefault` reports.
std::optional<std::string> fromWide(const std::wstring& wide, unsigned int codePage) {
    if (wide.empty()) {
        return std::string();
    }
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr,
                                           usedDefaultFlag);
    if (length <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), size, &bytes[0], length, nullptr,
                            usedDefaultFlag) != length ||
        usedDefault) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> convert(std::string_view bytes, unsigned int from, unsigned int to) {
    const std::optional<std::wstring> wide = toWide(bytes, from);
    if (!wide) {
        return std::nullopt;
    }
    return fromWide(*wide, to);
}

}  // namespace

std::optional<Charset> ansiCharset() {
    const unsigned int codePage = GetACP();
    if (codePage == CP_UTF8) {
        return std::nullopt;
    }
    const std::optional<Charset> known = charsetOfCodePage(codePage);
    return known ? known : Charset{codePage, ""};
}

std::optional<std::string> convertToUtf8(std::string_view bytes, const Charset& from) {
    return convert(bytes, from.codePage, CP_UTF8);
}

std::optional<std::string> convertFromUtf8(std::string_view utf8, const Charset& to) {
    return convert(utf8, CP_UTF8, to.codePage);
}

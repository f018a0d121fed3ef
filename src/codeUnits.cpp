// The width, byte order and detection of a file's code units.

#include "codeUnits.h"

#include <algorithm>

namespace {

bool isBigEndian(pugi::xml_encoding encoding) {
    return encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
}

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool losesUtf16Units(std::string_view bytes, pugi::xml_encoding encoding) {
    const std::size_t count = bytes.size() / 2;
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint32_t unit = codeUnitAt(bytes, at, encoding);
        if (isLowSurrogate(unit)) {
            return true;
        }
        if (isHighSurrogate(unit)) {
            ++at;
            if (at == count || !isLowSurrogate(codeUnitAt(bytes, at, encoding))) {
                return true;
            }
        }
    }
    return false;
}

bool losesUtf32Units(std::string_view bytes, pugi::xml_encoding encoding) {
    const std::size_t count = bytes.size() / 4;
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint32_t unit = codeUnitAt(bytes, at, encoding);
        if (unit > 0x10FFFF || isHighSurrogate(unit) || isLowSurrogate(unit)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::size_t codeUnitSize(pugi::xml_encoding encoding) {
    switch (encoding) {
        case pugi::encoding_utf16_le:
        case pugi::encoding_utf16_be:
        case pugi::encoding_utf16:
            return 2;
        case pugi::encoding_utf32_le:
        case pugi::encoding_utf32_be:
        case pugi::encoding_utf32:
        case pugi::encoding_wchar:
            return 4;
        default:
            return 1;
    }
}

std::uint32_t codeUnitAt(std::string_view bytes, std::size_t index, pugi::xml_encoding encoding) {
    const std::size_t width = codeUnitSize(encoding);
    if (index >= bytes.size() / width) {
        return 0;
    }
    const bool bigEndian = isBigEndian(encoding);
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t at = index * width + (bigEndian ? i : width - 1 - i);
        unit = (unit << 8) | static_cast<unsigned char>(bytes[at]);
    }
    return unit;
}

pugi::xml_encoding codeUnitEncoding(std::string_view bytes) {
    pugi::xml_document probe;
    return probe
        .load_buffer(bytes.data(), std::min<std::size_t>(bytes.size(), 4), pugi::parse_default,
                     pugi::encoding_auto)
        .encoding;
}

bool losesUnitsInUtf8(std::string_view bytes, pugi::xml_encoding encoding) {
    switch (codeUnitSize(encoding)) {
        case 2:
            return losesUtf16Units(bytes, encoding);
        case 4:
            return losesUtf32Units(bytes, encoding);
        default:
            return false;
    }
}

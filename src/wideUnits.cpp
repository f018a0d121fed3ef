/*
 * Tells whether text in 16-bit or 32-bit units holds a value that has no valid UTF-8 form. The
 * unit size of the encoding picks the check, and both checks stop at the first such unit; other
 * unit sizes report no loss without a look at the bytes.
 */
#include "wideUnits.h"

#include <cstddef>
#include <cstdint>

#include "byteScan.h"

namespace {

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool losesUtf16Units(std::string_view bytes, pugi::xml_encoding encoding) {
    // The division drops an odd byte at the end, which does not count as a loss.
    const std::size_t count = bytes.size() / 2;
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint32_t unit = codeUnitAt(bytes, at, encoding);
        if (isLowSurrogate(unit)) {
            return true;
        }
        if (isHighSurrogate(unit)) {
            ++at;
            // The end is tested first, so a high surrogate in the last unit is a loss without a
            // read past it.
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

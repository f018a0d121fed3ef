#include "byteScan.h"

#include <cstdint>
#include <cstring>

namespace {

enum class Step { text, ampersand, hash, decimal, hexMark, hex };

// Where the scan stands.
struct ScanState {
    Step step = Step::text;
    std::uint32_t value = 0;  // wraps as the library's decoding does
    bool afterNul = false;
    bool found = false;
    bool whitespace = false;
};

bool isSpace(std::uint32_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

int hexDigit(std::uint32_t unit) {
    if (unit >= '0' && unit <= '9') {
        return static_cast<int>(unit - '0');
    }
    const std::uint32_t lower = unit | 0x20;
    return lower >= 'a' && lower <= 'f' ? static_cast<int>(lower - 'a' + 10) : -1;
}

// Notes what a complete character reference decodes to.
void referenceEnded(ScanState& scan) {
    scan.found = scan.found || scan.value == 0;
    scan.whitespace =
        scan.whitespace || scan.value == ' ' || scan.value == '\t' || scan.value == '\n';
}

// Follows a character reference one code unit at a time: "&#", then decimal digits
// or "x" and hexadecimal digits, then ";".
Step nextStep(ScanState& scan, std::uint32_t unit) {
    if (unit == '&') {
        return Step::ampersand;
    }
    switch (scan.step) {
        case Step::ampersand:
            return unit == '#' ? Step::hash : Step::text;
        case Step::hash:
            scan.value = 0;
            if (unit == 'x') {
                return Step::hexMark;
            }
            if (unit >= '0' && unit <= '9') {
                scan.value = unit - '0';
                return Step::decimal;
            }
            return Step::text;
        case Step::decimal:
            if (unit >= '0' && unit <= '9') {
                scan.value = scan.value * 10 + (unit - '0');
                return Step::decimal;
            }
            if (unit == ';') {
                referenceEnded(scan);
            }
            return Step::text;
        case Step::hexMark:
        case Step::hex: {
            const int digit = hexDigit(unit);
            if (digit >= 0) {
                scan.value = scan.value * 16 + static_cast<std::uint32_t>(digit);
                return Step::hex;
            }
            if (unit == ';' && scan.step == Step::hex) {
                referenceEnded(scan);
            }
            return Step::text;
        }
        case Step::text:
            break;
    }
    return Step::text;
}

void scanUnit(ScanState& scan, std::uint32_t unit) {
    if (scan.afterNul) {
        scan.found = scan.found || (unit != 0 && !isSpace(unit));
        return;
    }
    if (unit == 0) {
        scan.afterNul = true;
        return;
    }
    scan.step = nextStep(scan, unit);
}

// Bytes one at a time would be slow on a large file; in plain text only an
// ampersand or a NUL byte can start anything. Past the first NUL byte the scan goes
// on unit by unit, so that one is the only NUL to look for.
void scanBytes(ScanState& scan, const unsigned char* bytes, std::size_t size) {
    const unsigned char* const end = bytes + size;
    const void* firstNul = std::memchr(bytes, 0, size);
    const unsigned char* const nul =
        firstNul == nullptr ? end : static_cast<const unsigned char*>(firstNul);
    const unsigned char* at = bytes;
    while (at < end && !scan.found) {
        if (scan.step == Step::text && !scan.afterNul) {
            const void* ampersand = std::memchr(at, '&', static_cast<std::size_t>(nul - at));
            at = ampersand == nullptr ? nul : static_cast<const unsigned char*>(ampersand);
            if (at == end) {
                return;
            }
        }
        scanUnit(scan, *at);
        ++at;
    }
}

std::size_t unitSize(pugi::xml_encoding encoding) {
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

bool isBigEndian(pugi::xml_encoding encoding) {
    return encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
}

// A trailing part of a code unit is left out, as the library leaves it out.
void scanUnits(ScanState& scan, const unsigned char* bytes, std::size_t size,
               pugi::xml_encoding encoding) {
    const std::size_t width = unitSize(encoding);
    if (width == 1) {
        scanBytes(scan, bytes, size);
        return;
    }
    const bool bigEndian = isBigEndian(encoding);
    for (std::size_t at = 0; at + width <= size && !scan.found; at += width) {
        std::uint32_t unit = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t index = bigEndian ? at + i : at + width - 1 - i;
            unit = (unit << 8) | bytes[index];
        }
        scanUnit(scan, unit);
    }
}

}  // namespace

ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding) {
    ScanState scan;
    scanUnits(scan, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), encoding);
    ByteScan found;
    found.hidesContentAfterNull = scan.found;
    found.refersToWhitespace = scan.whitespace;
    return found;
}

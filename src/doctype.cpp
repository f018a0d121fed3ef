// Taking the document type declaration from the file's bytes and converting it to UTF-8.

#include "doctype.h"

#include <cstdint>

#include "codeUnits.h"
#include "utf8.h"

namespace {

// Cuts the document type declaration out of the file by unit positions, then turns its units into
// UTF-8, joining surrogate pairs on the way. This test tells the halves of a pair apart by
// `first`, 0xD800 or 0xDC00.
bool isSurrogate(std::uint32_t unit, std::uint32_t first) {
    return unit >= first && unit < first + 0x400;
}

}  // namespace

std::string doctypeUnits(std::string_view bytes, const ByteScan& scan,
                         pugi::xml_encoding encoding) {
    if (scan.doctypeBegin == ByteScan::none) {
        return std::string();
    }
    const std::size_t width = codeUnitSize(encoding);
    // The scan counts in code units: units 10 to 30 of a UTF-16 file are bytes 20 to 60.
    return std::string(
        bytes.substr(scan.doctypeBegin * width, (scan.doctypeEnd - scan.doctypeBegin) * width));
}

std::string asWrittenOut(std::string_view units, pugi::xml_encoding encoding) {
    if (encoding == pugi::encoding_utf8) {
        return std::string(units);
    }
    const std::size_t width = codeUnitSize(encoding);
    const std::size_t count = units.size() / width;
    std::string out;
    for (std::size_t at = 0; at < count; ++at) {
        std::uint32_t character = codeUnitAt(units, at, encoding);
        if (width == 2 && isSurrogate(character, 0xD800)) {
            // A lead in the last place gets 0 for its trail, which fails the test below.
            const std::uint32_t trail = at + 1 < count ? codeUnitAt(units, at + 1, encoding) : 0;
            if (!isSurrogate(trail, 0xDC00)) {
                continue;
            }
            // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            character = 0x10000 + ((character & 0x3FF) << 10) + (trail & 0x3FF);
            ++at;
        } else if (width == 2 && isSurrogate(character, 0xDC00)) {
            continue;
        }
        appendUtf8(out, character);
    }
    return out;
}

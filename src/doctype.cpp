// Taking the document type declaration from the file's bytes and converting it to UTF-8.

#include "doctype.h"

#include <cstdint>

#include "codeUnits.h"
#include "utf16.h"
#include "utf8.h"

// Cuts the document type declaration out of the file's bytes and, as a separate step, turns such
// bytes into UTF-8. The scan counts code units, so both ends are scaled by the unit's width: units
// 10 to 30 of a UTF-16 file are bytes 20 to 60. The cut keeps the file's encoding.
std::string doctypeBytes(std::string_view bytes, const ByteScan& scan,
                         pugi::xml_encoding encoding) {
    if (scan.doctypeBegin == ByteScan::none) {
        return std::string();
    }
    const std::size_t width = codeUnitSize(encoding);
    return std::string(
        bytes.substr(scan.doctypeBegin * width, (scan.doctypeEnd - scan.doctypeBegin) * width));
}

std::string asWrittenOut(std::string_view bytes, pugi::xml_encoding encoding) {
    if (encoding == pugi::encoding_utf8) {
        return std::string(bytes);
    }
    std::string out;
    if (codeUnitSize(encoding) == 2) {
        decodeUtf16(bytes, encoding == pugi::encoding_utf16_be, Utf16Strays::drop, out);
        return out;
    }
    // The division leaves out an incomplete unit at the end: 7 bytes in four-byte units give one.
    const std::size_t count = bytes.size() / codeUnitSize(encoding);
    for (std::size_t at = 0; at < count; ++at) {
        appendUtf8(out, codeUnitAt(bytes, at, encoding));
    }
    return out;
}

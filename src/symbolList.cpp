// Reading and decoding the symbol list file.

#include "symbolList.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "utf8.h"

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view utf16BigEndianMark = "\xFE\xFF";
constexpr char endOfText = '\x1A';

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::uint32_t unitAt(std::string_view bytes, std::size_t at, bool bigEndian) {
    const std::uint32_t first = static_cast<unsigned char>(bytes[at]);
    const std::uint32_t second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (first << 8U) | second : (second << 8U) | first;
}

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes UTF-16 code units to UTF-8; false on an odd number of bytes or a
// surrogate without its other half.
bool decodeUtf16(std::string_view units, bool bigEndian, std::string& text) {
    if (units.size() % 2 != 0) {
        return false;
    }
    text.reserve(units.size() + units.size() / 2);
    for (std::size_t at = 0; at < units.size(); at += 2) {
        std::uint32_t code = unitAt(units, at, bigEndian);
        if (isLowSurrogate(code)) {
            return false;
        }
        if (isHighSurrogate(code)) {
            at += 2;
            if (at == units.size() || !isLowSurrogate(unitAt(units, at, bigEndian))) {
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10U) + (unitAt(units, at, bigEndian) - 0xDC00);
        }
        appendUtf8(text, code);
    }
    return true;
}

// The text of the list in UTF-8, without a byte-order mark, up to a Ctrl+Z. A list
// that starts with a UTF-16 byte-order mark (Notepad's "UTF-16", Excel's "Unicode
// Text", PowerShell's redirection) is decoded into `decoded`, which `text` then
// views. False when that decoding fails.
bool listText(std::string_view bytes, std::string& decoded, std::string_view& text) {
    text = bytes;
    const bool bigEndian = startsWith(bytes, utf16BigEndianMark);
    if (bigEndian || startsWith(bytes, utf16LittleEndianMark)) {
        if (!decodeUtf16(bytes.substr(2), bigEndian, decoded)) {
            return false;
        }
        text = decoded;
    }
    if (startsWith(text, utf8ByteOrderMark)) {
        text.remove_prefix(utf8ByteOrderMark.size());
    }
    text = text.substr(0, text.find(endOfText));
    return true;
}

void appendIfNotEmpty(std::string_view line, IDList& neededIDs) {
    if (!line.empty()) {
        neededIDs.push_back(line);
    }
}

// Reads the whole file in binary mode, so that line ends are the same on every
// platform. False when it is not a regular file (opening a pipe would wait for a
// writer), cannot be opened, or a read fails before the end.
bool readWholeFile(const std::string& fileName, std::string& contents) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        return false;
    }
    std::FILE* in = std::fopen(fileName.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    char chunk[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        contents.append(chunk, got);
    }
    const bool readToEnd = std::ferror(in) == 0;
    std::fclose(in);
    return readToEnd;
}

}  // namespace

bool appendSymbols(std::string_view bytes, IDList& neededIDs) {
    std::string decoded;
    std::string_view text;
    // No stock symbol holds a NUL, so a list with one (UTF-16 without its mark,
    // binary junk) could never keep what it names.
    if (!listText(bytes, decoded, text) || text.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t lineFeed = 0;
    while ((lineFeed = text.find('\n')) != std::string_view::npos) {
        std::string_view line = text.substr(0, lineFeed);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        appendIfNotEmpty(line, neededIDs);
        text.remove_prefix(lineFeed + 1);
    }
    // The last line needs no line end; a carriage return there is not one.
    appendIfNotEmpty(text, neededIDs);
    return true;
}

bool readNeededIDs(IDList& neededIDs) {
    const std::string fileName = symbolListPath;
    std::string contents;
    if (!readWholeFile(fileName, contents) || !appendSymbols(contents, neededIDs)) {
        std::cerr << "Cannot open the File : " << fileName << std::endl;
        return false;
    }
    return true;
}

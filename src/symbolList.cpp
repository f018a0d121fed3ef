// Reading and decoding the symbol list file.

#include "symbolList.h"

#include <cstring>
#include <iostream>
#include <string>

#include "growingArray.h"
#include "messages.h"
#include "textBasics.h"
#include "utf16.h"
#include "vectorSupport.h"
#include "wholeFile.h"

namespace {

constexpr std::string_view utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view utf16BigEndianMark = "\xFE\xFF";
constexpr char endOfText = '\x1A';

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The text of the list in UTF-8, without a byte-order mark, up to a Ctrl+Z. A list
// that starts with a UTF-16 byte-order mark (Notepad's "UTF-16", Excel's "Unicode
// Text", PowerShell's redirection) is decoded into `decoded`, which `text` then
// views. False when that decoding fails.
bool listText(std::string_view bytes, std::string& decoded, std::string_view& text) {
    text = bytes;
    const bool bigEndian = startsWith(bytes, utf16BigEndianMark);
    if (bigEndian || startsWith(bytes, utf16LittleEndianMark)) {
        if (!decodeUtf16(bytes.substr(2), bigEndian, Utf16Strays::refuse, decoded)) {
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

// Calls `visit(at)` for every position of `text` that holds a line feed, in order.
// A list has a line end every dozen bytes or so: where the processor can, 32 bytes
// are looked at in one step, in two halves of sixteen, rather than a call to find
// each of them. The bytes after the last whole step are searched by the C library.
template <typename Visit>
void forEachLineFeed(std::string_view text, Visit visit) {
    std::size_t at = 0;
#if defined(STOCK_TRIM_SSE2)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    // One bit for each line feed among the sixteen bytes from `from`.
    const auto lineFeedsAt = [&](std::size_t from) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
    };
    for (; at + 32 <= text.size(); at += 32) {
        for (unsigned mask = lineFeedsAt(at) | lineFeedsAt(at + 16) << 16; mask != 0;
             mask &= mask - 1) {
            visit(at + lowestSetBit(mask));
        }
    }
#endif
    while (at < text.size()) {
        const void* const found = std::memchr(text.data() + at, '\n', text.size() - at);
        if (found == nullptr) {
            return;
        }
        const auto lineFeed =
            static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        visit(lineFeed);
        at = lineFeed + 1;
    }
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
    std::size_t lineStart = 0;
    forEachLineFeed(text, [text, &lineStart, &neededIDs](std::size_t lineFeed) {
        std::string_view line(text.data() + lineStart, lineFeed - lineStart);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        appendIfNotEmpty(line, neededIDs);
        lineStart = lineFeed + 1;
    });
    // The last line needs no line end; a carriage return there is not one.
    appendIfNotEmpty(text.substr(lineStart), neededIDs);
    return true;
}

bool readNeededIDs(IDList& neededIDs) {
    const std::string fileName = symbolListPath;
    GrowingArray<char> contents;
    if (!readWholeFile(fileName, contents) ||
        !appendSymbols(std::string_view(contents.data(), contents.size()), neededIDs)) {
        std::cerr << listFailedMessage << fileName << std::endl;
        return false;
    }
    return true;
}

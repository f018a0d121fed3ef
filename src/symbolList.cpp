// Reading and decoding the symbol list file.

#include "symbolList.h"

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

// The text of the list in UTF-8, without a byte-order mark; a Ctrl+Z in it ends it.
// A list that starts with a UTF-16 byte-order mark (Notepad's "UTF-16", Excel's
// "Unicode Text", PowerShell's redirection) is decoded into `decoded`, which `text`
// then views. False when that decoding fails.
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
    return true;
}

void appendIfNotEmpty(std::string_view line, IDList& neededIDs) {
    if (!line.empty()) {
        neededIDs.push_back(line);
    }
}

bool isStop(char byte) {
    return byte == '\n' || byte == '\0' || byte == endOfText;
}

// Calls `visit(at)` for every position of `text` that holds a line feed, a NUL or a
// Ctrl+Z, in order, until it returns false. A list has a line end every dozen bytes
// or so: where the processor can, 32 bytes are looked at in one step, in two halves
// of sixteen, rather than a call to find each of them. All three are found in the
// one pass that the lines' copies make, so that a list larger than the caches is
// read from memory once. The bytes after the last whole step are looked at one by
// one.
template <typename Visit>
void forEachStop(std::string_view text, Visit visit) {
    std::size_t at = 0;
#if defined(STOCK_TRIM_SSE2)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    const __m128i end = _mm_set1_epi8(endOfText);
    // One bit for each stop among the sixteen bytes from `from`.
    const auto stopsAt = [&](std::size_t from) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const __m128i stops =
            _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed),
                         _mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, end)));
        return static_cast<unsigned>(_mm_movemask_epi8(stops));
    };
    for (; at + 32 <= text.size(); at += 32) {
        for (unsigned mask = stopsAt(at) | stopsAt(at + 16) << 16; mask != 0; mask &= mask - 1) {
            if (!visit(at + lowestSetBit(mask))) {
                return;
            }
        }
    }
#endif
    for (; at < text.size(); ++at) {
        if (isStop(text[at]) && !visit(at)) {
            return;
        }
    }
}

// Appends the non-empty lines of `text` to `lines`, up to a Ctrl+Z; false, with
// `lines` then holding part of them, when a NUL comes first.
bool appendLines(std::string_view text, IDList& lines) {
    std::size_t lineStart = 0;
    std::size_t textEnd = text.size();
    bool nulFound = false;
    forEachStop(text, [text, &lineStart, &textEnd, &nulFound, &lines](std::size_t stop) {
        if (text[stop] != '\n') {
            nulFound = text[stop] == '\0';
            textEnd = stop;
            return false;
        }
        std::string_view line(text.data() + lineStart, stop - lineStart);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        appendIfNotEmpty(line, lines);
        lineStart = stop + 1;
        return true;
    });
    // The last line needs no line end; a carriage return there is not one.
    appendIfNotEmpty(text.substr(lineStart, textEnd - lineStart), lines);
    return !nulFound;
}

}  // namespace

bool appendSymbols(std::string_view bytes, IDList& neededIDs) {
    std::string decoded;
    std::string_view text;
    // No stock symbol holds a NUL, so a list with one (UTF-16 without its mark,
    // binary junk) could never keep what it names. It is found while the lines are
    // read, into a list of their own, so that a refused list appends nothing.
    IDList lines;
    if (!listText(bytes, decoded, text) || !appendLines(text, lines)) {
        return false;
    }
    if (neededIDs.empty()) {
        neededIDs.swap(lines);
    } else {
        for (const std::string_view line : lines) {
            neededIDs.push_back(line);
        }
    }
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

// The UTF-16 decoder.

#include "utf16.h"

#include "utf8.h"

namespace {

// Reads two bytes, so `at + 1` must lie within `bytes`. The casts to unsigned char keep bytes from
// 0x80 up from turning negative.
std::uint32_t unitAt(std::string_view bytes, std::size_t at, bool bigEndian) {
    const std::uint32_t first = static_cast<unsigned char>(bytes[at]);
    const std::uint32_t second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (first << 8U) | second : (second << 8U) | first;
}

// Each half carries ten bits, counted from 0x10000: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
// 0x1F600.
std::uint32_t pairedCharacter(std::uint32_t lead, std::uint32_t trail) {
    return 0x10000 + ((lead - leadSurrogateFirst) << 10U) + (trail - trailSurrogateFirst);
}

}  // namespace

bool decodeUtf16(std::string_view bytes, bool bigEndian, Utf16Strays strays, std::string& text) {
    const bool refuse = strays == Utf16Strays::refuse;
    if (refuse && bytes.size() % 2 != 0) {
        return false;
    }
    const std::size_t end = bytes.size() - bytes.size() % 2;
    // A two-byte unit becomes at most three bytes of UTF-8, and a four-byte pair four, so half as
    // much again is enough.
    text.reserve(text.size() + end + end / 2);
    for (std::size_t at = 0; at < end; at += 2) {
        std::uint32_t character = unitAt(bytes, at, bigEndian);
        if (isSurrogate(character)) {
            const bool paired = isLeadSurrogate(character) && at + 2 < end &&
                                isTrailSurrogate(unitAt(bytes, at + 2, bigEndian));
            if (!paired) {
                if (refuse) {
                    return false;
                }
                // Only the stray is skipped: in D800 0041 the 0041 still comes out as A.
                continue;  // the next unit is read on its own
            }
            at += 2;
            character = pairedCharacter(character, unitAt(bytes, at, bigEndian));
        }
        appendUtf8(text, character);
    }
    return true;
}

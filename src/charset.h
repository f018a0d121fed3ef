// The 8-bit character sets a stock file can be declared in, and the table of the
// characters of each.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charsetId.h"

// The character set that an XML declaration's `encoding` names, letter case
// ignored; nothing for a name the table does not hold (UTF-8 and the other Unicode
// forms among them: they are no 8-bit set).
std::optional<Charset> charsetNamed(std::string_view name);

// The character set of a Windows code page, as the table holds it; nothing for one
// it does not hold.
std::optional<Charset> charsetOfCodePage(unsigned int codePage);

// The Windows ANSI code page (GetACP()) as a character set; nothing on other
// platforms, which have none, and where ANSI is UTF-8 itself.
std::optional<Charset> ansiCharset();

// The Windows OEM code page (GetOEMCP(), the console's: what `echo` and `dir` write
// to a file) as a character set; nothing on other platforms, and where it is UTF-8.
std::optional<Charset> oemCharset();

// Whether each byte of `charset` is a character of its own (every 8-bit set), so that
// its table reads a text; false for a set with lead bytes (the double-byte code
// pages 932, 936, 949 and 950), whose texts are converted whole.
bool isSingleByte(const Charset& charset);

// Appends `bytes` read in `charset` as one text to `utf8`, by this platform's
// converter; false, with `utf8` as it was, when a byte or a sequence of bytes is no
// character of the set.
bool convertToUtf8(const Charset& charset, std::string_view bytes, std::string& utf8);

// The characters of an 8-bit set, both ways: the one that each byte stands for, and
// the byte that each of them has.
class CharsetTable {
public:
    // What a byte that is no character of the set stands for.
    static constexpr std::uint32_t noCharacter = 0xFFFFFFFF;

    // A table from `characters`, the character of each byte or `noCharacter`.
    explicit CharsetTable(const std::array<std::uint32_t, 256>& characters);

    // The character that `byte` stands for, or `noCharacter`.
    std::uint32_t characterOf(unsigned char byte) const {
        return characters_[byte];
    }
    // The byte of `character` in the set, or -1 when the set does not hold it.
    int byteOf(std::uint32_t character) const {
        if (character >= 0x10000) {
            return -1;
        }
        const std::uint16_t page = pageOf_[character >> 8];
        return page == 0 ? -1 : pages_[page - 1][character & 0xFF];
    }

private:
    std::array<std::uint32_t, 256> characters_;
    // The bytes of the characters U+xx00-U+xxFF are in pages_[pageOf_[xx] - 1]; an 8-bit
    // set has characters on a few such pages only.
    std::array<std::uint16_t, 256> pageOf_{};
    std::vector<std::array<std::int16_t, 256>> pages_;
};

// The table of `charset`, made the first time it is asked for with this platform's
// converter (iconv, or the Windows code page) and kept for the run; nothing when the
// converter does not know the set.
const CharsetTable* charsetTable(const Charset& charset);

// The character of each byte in `charset` by this platform's converter
// (CharsetTable::noCharacter for a byte that is none), what a table is made of;
// nothing when the converter does not know the set.
std::optional<std::array<std::uint32_t, 256>> convertedCharacters(const Charset& charset);

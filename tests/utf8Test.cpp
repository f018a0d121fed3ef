/*
 * Checks the two UTF-8 helpers against fixed byte strings: appendUtf8, which encodes a character
 * number at the end of a string, and isUtf8, which judges whether bytes are well-formed. The
 * values sit at the edges where the encoded length or the validity changes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "utf8.h"

namespace {

TEST(Utf8, AppendsEachLengthOfCharacter) {
    const struct {
        std::uint32_t character;
        const char* bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x17B, "\xC5\xBB"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // Beyond U+10FFFF the first byte keeps only the low bits, as the library writes it.
        {0x400041, "\xF0\x80\x81\x81"},
    };
    for (const auto& c : cases) {
        // The "x" shows that the bytes are added after what the string held.
        std::string out = "x";
        appendUtf8(out, c.character);
        EXPECT_EQ(out, std::string("x") + c.bytes) << std::hex << c.character;
    }
}

TEST(Utf8, ValidityAsTheStandardDefinesIt) {
    for (const char* valid : {"", "A", "\xC5\xBB", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                              "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
        EXPECT_TRUE(isUtf8(valid)) << valid;
    }
    // Among these are overlong forms such as C0 80, the surrogate U+D800 as ED A0 80, U+110000 as
    // F4 90 80 80, and sequences cut short.
    for (const char* invalid :
         {"\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xED\xA0\x80",
          "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC5", "\xE2\x82", "\xC5\x41", "\xAF\xD3"}) {
        EXPECT_FALSE(isUtf8(invalid)) << invalid;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codeUnits.h"
#include "guardedBytes.h"

namespace {

using namespace std::string_literals;

TEST(CodeUnits, EncodingIsToldByTheFirstFourBytes) {
    const struct {
        std::string bytes;
        pugi::xml_encoding encoding;
    } cases[] = {
        {"<?xml version='1.0'?><p/>", pugi::encoding_utf8},
        {"\xEF\xBB\xBF<p/>", pugi::encoding_utf8},
        {"\xFF\xFE<\0p\0/\0>\0"s, pugi::encoding_utf16_le},
        {"<\0?\0x\0m\0l\0"s, pugi::encoding_utf16_le},
        {"\0<\0?\0x\0m\0l"s, pugi::encoding_utf16_be},
        {"\xFF\xFE\0\0<\0\0\0"s, pugi::encoding_utf32_le},
        {"\0\0\0<\0\0\0?"s, pugi::encoding_utf32_be},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeUnitEncoding(GuardedBytes(c.bytes).view()), c.encoding) << c.bytes;
    }
}

TEST(CodeUnits, AreReadInTheirWidthAndByteOrder) {
    const GuardedBytes guarded("\x01\x02\x03\x04\x05"s);
    const std::string_view bytes = guarded.view();
    EXPECT_EQ(codeUnitSize(pugi::encoding_utf8), 1U);
    EXPECT_EQ(codeUnitSize(pugi::encoding_latin1), 1U);
    EXPECT_EQ(codeUnitSize(pugi::encoding_utf16_be), 2U);
    EXPECT_EQ(codeUnitSize(pugi::encoding_utf32_le), 4U);
    EXPECT_EQ(codeUnitAt(bytes, 4, pugi::encoding_utf8), 0x05U);
    EXPECT_EQ(codeUnitAt(bytes, 1, pugi::encoding_utf16_le), 0x0403U);
    EXPECT_EQ(codeUnitAt(bytes, 1, pugi::encoding_utf16_be), 0x0304U);
    EXPECT_EQ(codeUnitAt(bytes, 0, pugi::encoding_utf32_le), 0x04030201U);
    EXPECT_EQ(codeUnitAt(bytes, 0, pugi::encoding_utf32_be), 0x01020304U);
    // Past the last whole unit: the odd last byte of UTF-16 is no unit.
    EXPECT_EQ(codeUnitAt(bytes, 2, pugi::encoding_utf16_le), 0U);
    EXPECT_EQ(codeUnitAt(bytes, 1, pugi::encoding_utf32_be), 0U);
}

TEST(CodeUnits, ThoseThatTheConversionToUtf8WouldLose) {
    const struct {
        std::string bytes;
        pugi::xml_encoding encoding;
        bool loses;
    } cases[] = {
        {"\x3D\xD8\x00\xDE"s, pugi::encoding_utf16_le, false},  // a pair: U+1F600
        {"\xD8\x3D\xDE\x00"s, pugi::encoding_utf16_be, false},
        {"a\0\x3D\xD8"s, pugi::encoding_utf16_le, true},  // the lead at the end
        {"\x3D\xD8"
         "a\0"s,
         pugi::encoding_utf16_le, true},  // the lead without its trail
        {"\x00\xDE"
         "a\0"s,
         pugi::encoding_utf16_le, true},  // a trail alone
        {"\x3D\xD8\x3D\xD8\x00\xDE"s, pugi::encoding_utf16_le, true},
        {"x\0\x00\xDC\xFF\xDFy\0"s, pugi::encoding_utf16_le, true},  // two trails alone
        {"\xDC\x00\xDC\x00"s, pugi::encoding_utf16_be, true},
        {"\x00\xF6\x01\x00"s, pugi::encoding_utf32_le, false},  // U+1F600
        {"\x00\xD8\x00\x00"s, pugi::encoding_utf32_le, true},
        {"\x00\x00\xDF\xFF"s, pugi::encoding_utf32_be, true},  // the last surrogate
        {"\x00\x00\xD7\xFF\x00\x00\xE0\x00"s, pugi::encoding_utf32_be, false},
        {"\x00\x00\x11\x00"s, pugi::encoding_utf32_le, true},  // beyond U+10FFFF
        {"\x00\x10\xFF\xFF"s, pugi::encoding_utf32_be, false},
        {"\xED\xA0\x80"s, pugi::encoding_utf8, false},  // 8-bit bytes go through as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(losesUnitsInUtf8(GuardedBytes(c.bytes).view(), c.encoding), c.loses) << c.bytes;
    }
    // The units are looked at in blocks of 64: a pair across two blocks, and a unit
    // alone past the first block.
    std::string text;
    for (int i = 0; i < 63; ++i) {
        text += "a\0"s;
    }
    const auto loses = [](const std::string& bytes) {
        return losesUnitsInUtf8(GuardedBytes(bytes).view(), pugi::encoding_utf16_le);
    };
    EXPECT_FALSE(loses(text + "\x3D\xD8\x00\xDE"s + text));
    EXPECT_TRUE(loses(text + "\x3D\xD8"s + text));
    EXPECT_TRUE(loses(text + text + "\x00\xDE"s));
    // A lead at the very end, after whole blocks and within one, in both byte orders.
    EXPECT_TRUE(loses(text + "a\0\x3D\xD8"s));
    EXPECT_TRUE(loses("\x3D\xD8"s));
    EXPECT_TRUE(losesUnitsInUtf8(GuardedBytes(text + "\xD8\x3D"s).view(), pugi::encoding_utf16_be));
}

// A lone lead, a lone trail and a pair at every place of three blocks, among units
// whose high bytes are next to a surrogate's (U+D7FF, U+E000), in both byte orders:
// the blocks tested whole find what the walk of each unit finds.
TEST(CodeUnits, SurrogatesAreFoundAtEveryPlace) {
    for (const pugi::xml_encoding encoding : {pugi::encoding_utf16_le, pugi::encoding_utf16_be}) {
        const auto unit = [encoding](unsigned value) {
            const char high = static_cast<char>(value >> 8);
            const char low = static_cast<char>(value & 0xFF);
            return encoding == pugi::encoding_utf16_be ? std::string{high, low}
                                                       : std::string{low, high};
        };
        const unsigned filler[] = {0xD7FF, 0xE000, 'a'};
        std::string units;
        for (std::size_t at = 0; at < 3 * 64; ++at) {
            const std::string after = unit(filler[at % 3]) + unit('a');
            const auto loses = [encoding](const std::string& bytes) {
                return losesUnitsInUtf8(GuardedBytes(bytes).view(), encoding);
            };
            EXPECT_TRUE(loses(units + unit(0xD800) + after)) << at;
            EXPECT_TRUE(loses(units + unit(0xDFFF) + after)) << at;
            EXPECT_FALSE(loses(units + unit(0xDBFF) + unit(0xDC00) + after)) << at;
            EXPECT_FALSE(loses(units + after)) << at;
            units += unit(filler[at % 3]);
        }
    }
}

}  // namespace

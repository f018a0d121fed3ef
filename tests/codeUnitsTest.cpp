#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codeUnits.h"

namespace {

using namespace std::string_literals;

TEST(CodeUnits, EncodingIsToldByTheFirstFourBytes) {
    const struct {
        std::string bytes;
        pugi::xml_encoding units;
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
        EXPECT_EQ(codeUnitEncoding(c.bytes), c.units) << c.bytes;
    }
}

TEST(CodeUnits, AreReadInTheirWidthAndByteOrder) {
    const std::string bytes = "\x01\x02\x03\x04\x05"s;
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

}  // namespace

/*
 * Checks that hidesContentAfterNull reports a NUL, raw or written as a character reference, that
 * would cut off what follows it. The table feeds it UTF-8 bytes row by row, and a separate test
 * passes wider code units.
 */
#include <gtest/gtest.h>

#include <string>

#include "nullScan.h"

namespace {

using namespace std::string_literals;

struct NullCase {
    const char* name;
    std::string bytes;
    bool hides;
};

class NullScan : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullScan, FindsWhatWouldEndATextEarly) {
    EXPECT_EQ(hidesContentAfterNull(GetParam().bytes, pugi::encoding_utf8), GetParam().hides);
}

// 4294967296 and 0x100000000 are both 2^32, which leaves 0 in 32 bits, so they count as NUL. Raw
// NULs followed only by whitespace or more NULs hide nothing. Rows with raw NULs need the s
// suffix, since a plain literal converted to std::string ends at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    References, NullScan,
    ::testing::Values(NullCase{"Plain", "<a>x &amp; y &#10; &#x41;</a>", false},
                      NullCase{"Decimal", "<a>x&#0;y</a>", true},
                      NullCase{"LeadingZeros", "<a b='&#0000;'/>", true},
                      NullCase{"Hex", "<a>&#x00;</a>", true},
                      NullCase{"HexUpperDigits", "<a>&#x0;&#xA;</a>", true},
                      NullCase{"WrapsRoundToZero", "<a>&#4294967296;</a>", true},
                      NullCase{"HexWrapsRoundToZero", "<a>&#x100000000;</a>", true},
                      NullCase{"UpperCaseXNotAReference", "<a>&#X0;</a>", false},
                      NullCase{"NoDigits", "<a>&#;&#x;</a>", false},
                      NullCase{"NoSemicolon", "<a>&#0 </a>", false},
                      NullCase{"Restarted", "<a>&#1&#0;</a>", true},
                      NullCase{"NonZero", "<a>&#10;&#x1F;&#48;</a>", false},
                      NullCase{"NulByteThenContent", "<a/>\0<b/>"s, true},
                      NullCase{"NulByteInText", "<a>x\0y</a>"s, true},
                      NullCase{"TrailingNulPadding", "<a/>\n\0\0\0 \r\n\0"s, false}),
    [](const ::testing::TestParamInfo<NullCase>& info) { return std::string(info.param.name); });

TEST(NullScanUnits, ReadsUtf16AndUtf32CodeUnits) {
    // The literal is split before the digit because \0 followed by 0 would be read as one octal
    // escape, dropping a byte and shifting every later code unit.
    const std::string reference =
        "<\0a\0>\0&\0#\0"
        "0\0;\0<\0/\0a\0>\0"s;
    EXPECT_TRUE(hidesContentAfterNull(reference, pugi::encoding_utf16_le));
    // The zero bytes of UTF-16 are no NUL characters.
    const std::string plain = "<\0a\0/\0>\0"s;
    EXPECT_FALSE(hidesContentAfterNull(plain, pugi::encoding_utf16_le));
    EXPECT_FALSE(hidesContentAfterNull("\0<\0a\0/\0>"s, pugi::encoding_utf16_be));
    // Four bytes per unit spell &#0; here, with no element around it.
    EXPECT_TRUE(
        hidesContentAfterNull("\0\0\0&\0\0\0#\0\0\0"
                              "0\0\0\0;"s,
                              pugi::encoding_utf32_be));
}

}  // namespace

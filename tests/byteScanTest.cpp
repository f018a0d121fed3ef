#include <gtest/gtest.h>

#include <string>

#include "byteScan.h"

namespace {

using namespace std::string_literals;

struct NullCase {
    const char* name;
    std::string bytes;
    bool hides;
};

bool hides(const std::string& bytes, pugi::xml_encoding encoding) {
    return scanStockBytes(bytes, encoding).hidesContentAfterNull;
}

class NullScan : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullScan, FindsWhatWouldEndATextEarly) {
    EXPECT_EQ(hides(GetParam().bytes, pugi::encoding_utf8), GetParam().hides);
}

INSTANTIATE_TEST_SUITE_P(
    References, NullScan,
    ::testing::Values(NullCase{"Plain", "<a>x &amp; y &#10; &#x41;</a>", false},
                      NullCase{"Decimal", "<a>x&#0;y</a>", true},
                      NullCase{"LeadingZeros", "<a b='&#0000;'/>", true},
                      NullCase{"Hex", "<a>&#x00;</a>", true},
                      NullCase{"HexUpperDigits", "<a>&#x0;&#xA;</a>", true},
                      NullCase{"WrapsRoundToZero", "<a>&#4294967296;</a>", true},
                      NullCase{"HexWrapsRoundToZero", "<a>&#x100000000;</a>", true},
                      NullCase{"HexDigitF", "<a>&#xf00000000;&#xF00000000;</a>", true},
                      NullCase{"HexDigitFNonZero", "<a>&#xf;&#xF0;</a>", false},
                      NullCase{"UpperCaseXNotAReference", "<a>&#X0;</a>", false},
                      NullCase{"NoDigits", "<a>&#;&#x;</a>", false},
                      NullCase{"NoSemicolon", "<a>&#0 </a>", false},
                      NullCase{"Restarted", "<a>&#1&#0;</a>", true},
                      NullCase{"NonZero", "<a>&#10;&#x1F;&#48;</a>", false},
                      NullCase{"NulByteThenContent", "<a/>\0<b/>"s, true},
                      NullCase{"NulByteInText", "<a>x\0y</a>"s, true},
                      NullCase{"AmpersandAfterNulByte", "<a/>\n\0&"s, true},
                      NullCase{"ReferenceAfterNulByte", "<a/>\0&#65;"s, true},
                      NullCase{"TrailingNulPadding", "<a/>\n\0\0\0 \r\n\0"s, false}),
    [](const ::testing::TestParamInfo<NullCase>& info) { return std::string(info.param.name); });

TEST(NullScanUnits, ReadsUtf16AndUtf32CodeUnits) {
    const std::string reference =
        "<\0a\0>\0&\0#\0"
        "0\0;\0<\0/\0a\0>\0"s;
    EXPECT_TRUE(hides(reference, pugi::encoding_utf16_le));
    // The zero bytes of UTF-16 are no NUL characters.
    const std::string plain = "<\0a\0/\0>\0"s;
    EXPECT_FALSE(hides(plain, pugi::encoding_utf16_le));
    EXPECT_FALSE(hides("\0<\0a\0/\0>"s, pugi::encoding_utf16_be));
    EXPECT_TRUE(
        hides("\0\0\0&\0\0\0#\0\0\0"
              "0\0\0\0;"s,
              pugi::encoding_utf32_be));
}

struct WhitespaceCase {
    const char* name;
    std::string bytes;
    bool refers;
};

class WhitespaceReferences : public ::testing::TestWithParam<WhitespaceCase> {};

TEST_P(WhitespaceReferences, AreFound) {
    EXPECT_EQ(scanStockBytes(GetParam().bytes, pugi::encoding_utf8).refersToWhitespace,
              GetParam().refers);
}

INSTANTIATE_TEST_SUITE_P(
    References, WhitespaceReferences,
    ::testing::Values(WhitespaceCase{"None", "<a> \t\n&amp;&#13;&#65;&#x2013;</a>", false},
                      WhitespaceCase{"Space", "<a>&#32;</a>", true},
                      WhitespaceCase{"TabInHex", "<a>&#x9;</a>", true},
                      WhitespaceCase{"LineFeedInUpperHex", "<a>&#x0A;</a>", true},
                      WhitespaceCase{"AfterOtherReferences", "<a>&#65;&lt;&#10;</a>", true},
                      WhitespaceCase{"WrapsRoundToSpace", "<a>&#4294967328;</a>", true},
                      WhitespaceCase{"NoSemicolon", "<a>&#32 </a>", false},
                      WhitespaceCase{"UpperCaseX", "<a>&#X20;</a>", false}),
    [](const ::testing::TestParamInfo<WhitespaceCase>& info) {
        return std::string(info.param.name);
    });

TEST(WhitespaceReferencesUnits, AreFoundInUtf16) {
    EXPECT_TRUE(scanStockBytes("<\0a\0>\0&\0#\0"
                               "3\0"
                               "2\0;\0"s,
                               pugi::encoding_utf16_le)
                    .refersToWhitespace);
}

}  // namespace

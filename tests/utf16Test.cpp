#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "caseName.h"
#include "guardedBytes.h"
#include "utf16.h"

namespace {

using namespace std::string_literals;

struct Utf16Case {
    const char* name;
    std::string littleEndian;  // the units; the big-endian form swaps each pair of bytes
    bool refused;              // with Utf16Strays::refuse
    std::string decoded;       // with Utf16Strays::drop, and with refuse when not refused
};

void PrintTo(const Utf16Case& c, std::ostream* out) {
    *out << c.name;
}

std::string bigEndian(std::string bytes) {
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        std::swap(bytes[at], bytes[at + 1]);
    }
    return bytes;
}

class Utf16 : public ::testing::TestWithParam<Utf16Case> {};

// Each input ends at an unreadable page, so that a look at the unit after a lead
// surrogate cannot read past the end unseen. The text appended to is not empty, so
// that a decoder that replaced it would fail.
TEST_P(Utf16, DecodesInBothByteOrders) {
    const Utf16Case& c = GetParam();
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const GuardedBytes bytes(big ? bigEndian(c.littleEndian) : c.littleEndian);
        std::string refused = "x";
        EXPECT_EQ(decodeUtf16(bytes.view(), big, Utf16Strays::refuse, refused), !c.refused);
        if (!c.refused) {
            EXPECT_EQ(refused, "x" + c.decoded);
        }
        std::string dropped = "x";
        EXPECT_TRUE(decodeUtf16(bytes.view(), big, Utf16Strays::drop, dropped));
        EXPECT_EQ(dropped, "x" + c.decoded);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decoding, Utf16,
    ::testing::Values(
        Utf16Case{"Empty", "", false, ""}, Utf16Case{"Ascii", "A\0b\0"s, false, "Ab"},
        Utf16Case{"NulIsACharacter", "\0\0A\0"s, false, "\0A"s},
        Utf16Case{"TwoAndThreeBytesInUtf8", "\x7C\x01\xAC\x20"s, false, "\xC5\xBC\xE2\x82\xAC"},
        Utf16Case{"BesideTheSurrogates", "\xFF\xD7\x00\xE0\xFF\xFF"s, false,
                  "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        Utf16Case{"Pair", "\x3D\xD8\x00\xDE"s, false, "\xF0\x9F\x98\x80"},
        Utf16Case{"FirstAndLastPairs", "\x00\xD8\x00\xDC\xFF\xDB\xFF\xDF"s, false,
                  "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        Utf16Case{"LoneLeadAtEnd", "A\0\x3D\xD8"s, true, "A"},
        Utf16Case{"LoneLeadBeforeOther",
                  "\x3D\xD8"
                  "B\0"s,
                  true, "B"},
        Utf16Case{"LoneLeadBeforePair", "\x3D\xD8\x3D\xD8\x00\xDE"s, true, "\xF0\x9F\x98\x80"},
        Utf16Case{"LoneTrail",
                  "\x00\xDE"
                  "A\0"s,
                  true, "A"},
        Utf16Case{"TrailBeforeLead", "\x00\xDE\x3D\xD8"s, true, ""},
        Utf16Case{"OddLength", "A\0B"s, true, "A"},
        Utf16Case{"LeadBeforeOddByte", "\x3D\xD8\x00"s, true, ""}),
    CaseName());

}  // namespace

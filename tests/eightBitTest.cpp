#include <gtest/gtest.h>

#include <string>

#include "eightBit.h"

namespace {

std::string escaped(const std::string& bytes) {
    std::string out(escapedSize(bytes), '\0');
    escapeBytes(bytes, out.data());
    return out;
}

TEST(EightBit, EveryByteComesBack) {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    const std::string escapedBytes = escaped(bytes);
    EXPECT_EQ(escapedBytes.size(), 256u + 128u);
    EXPECT_EQ(unescapeBytes(escapedBytes), bytes);
}

// An escape is an overlong form: no character that a reference decodes to looks
// like one, so such characters pass unescaping unchanged.
TEST(EightBit, EscapesAreNoCharacterOfTheLibrary) {
    EXPECT_EQ(escaped("\xA3"), "\xC0\xA3");
    EXPECT_EQ(escaped("\xE3"), "\xC1\xA3");
    EXPECT_EQ(escaped("\x80"), "\xC0\x80");
    EXPECT_EQ(unescapeBytes("\xC5\x81\xE2\x82\xAC\xF0\x9F\x98\x80"),
              "\xC5\x81\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(unescapeBytes(std::string("a\xC1\xA3") + "b"), std::string("a\xE3") + "b");
}

}  // namespace

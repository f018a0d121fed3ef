#include <gtest/gtest.h>

#include <algorithm>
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

// A text longer than the counts of the vector steps can hold (255 steps of 16 bytes),
// with the bytes from 0x80 up in runs of every length at every place of a step.
TEST(EightBit, LongTextsAreCountedAndComeBack) {
    std::string bytes;
    std::size_t high = 0;
    for (std::size_t run = 0; bytes.size() < 9000; ++run) {
        bytes.append(run % 19, 'a');
        for (std::size_t i = 0; i < run % 5; ++i) {
            bytes += static_cast<char>(0x80 + (run * 7 + i) % 128);
            ++high;
        }
    }
    for (const std::size_t size : {bytes.size(), std::size_t{4080}, std::size_t{4097}}) {
        const std::string text = bytes.substr(0, size);
        const std::string escapedText = escaped(text);
        EXPECT_EQ(escapedText.size(),
                  size + static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                                [](char c) { return c & 0x80; })));
        EXPECT_EQ(unescapeBytes(escapedText), text);
    }
    EXPECT_EQ(escapedSize(bytes), bytes.size() + high);
    EXPECT_EQ(escapedSize(std::string(5000, '\xE9')), 10000u);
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

// The escapes are found among words of ASCII bytes: one at every place of a text that
// spans several words, with ASCII or another escape after it, comes back in its place;
// a lead that ends the text stays as it is.
TEST(EightBit, UnescapesAtEveryPlace) {
    const std::string ascii = "0123456789abcdefghijklmnopq";
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        const std::string before = ascii.substr(0, at);
        const std::string after = ascii.substr(at);
        EXPECT_EQ(unescapeBytes(before + "\xC1\xA3" + after), before + "\xE3" + after) << at;
        EXPECT_EQ(unescapeBytes(before + "\xC0\x80\xC1\xBF" + after + "\xC0\xB9"),
                  before + "\x80\xFF" + after + "\xB9")
            << at;
        EXPECT_EQ(unescapeBytes(before + "\xC5\x81" + after + "\xC1"),
                  before + "\xC5\x81" + after + "\xC1")
            << at;
    }
}

}  // namespace

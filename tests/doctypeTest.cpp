/*
 * Checks that a doctype is cut from a file as the file's own bytes, by way of a byte scan, and
 * that such bytes are turned into UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "byteScan.h"
#include "doctype.h"

namespace {

using namespace std::string_literals;

TEST(Doctype, ComesBackInTheEncodingWrittenOut) {
    const std::string utf8 = "<!DOCTYPE p [<!ENTITY e \"\xC5\xBC\">]>";
    EXPECT_EQ(asWrittenOut(utf8, pugi::encoding_utf8), utf8);
    // A Latin-1 byte from 0x80 up takes two bytes in UTF-8: 0xBF becomes C2 BF.
    EXPECT_EQ(asWrittenOut("<!DOCTYPE \xBF>", pugi::encoding_latin1), "<!DOCTYPE \xC2\xBF>");
    // U+017C, a lone lead surrogate (dropped), U+1F600 as a pair.
    const std::string utf16 =
        "<\0!\0|\x01\x00\xD8"
        "a\0\x3D\xD8\x00\xDE>\0"s;
    EXPECT_EQ(asWrittenOut(utf16, pugi::encoding_utf16_le),
              "<!\xC5\xBC"
              "a\xF0\x9F\x98\x80>");
    const std::string utf32 = "\0\0\0<\0\x01\xF6\x00\0\0\0>"s;
    EXPECT_EQ(asWrittenOut(utf32, pugi::encoding_utf32_be), "<\xF0\x9F\x98\x80>");
}

TEST(Doctype, IsTakenAsTheFilesBytes) {
    // The doctype has 12 characters of two bytes each, hence the 24 expected below.
    const std::string bytes = "<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0p\0>\0<\0p\0/\0>\0"s;
    const ByteScan scan = scanStockBytes(bytes, pugi::encoding_utf16_le);
    EXPECT_EQ(doctypeBytes(bytes, scan, pugi::encoding_utf16_le), bytes.substr(0, 24));
    EXPECT_EQ(
        doctypeBytes("<p/>", scanStockBytes("<p/>", pugi::encoding_utf8), pugi::encoding_utf8), "");
}

}  // namespace

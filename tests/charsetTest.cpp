#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "charset.h"

namespace {

TEST(CharsetNames, LetterCaseIgnoredUnknownNamesHaveNone) {
    EXPECT_EQ(charsetNamed("WINDOWS-1250")->codePage, 1250U);
    EXPECT_EQ(charsetNamed("Iso-8859-2")->codePage, 28592U);
    EXPECT_EQ(charsetNamed("latin2")->codePage, 28592U);
    EXPECT_EQ(charsetNamed("KOI8-r")->codePage, 20866U);
    EXPECT_EQ(charsetNamed("ibm852")->codePage, 852U);
    EXPECT_EQ(charsetNamed("cp866")->codePage, 866U);
    EXPECT_EQ(charsetNamed("ISO-8859-16")->codePage, 28606U);
    for (const char* unknown : {"UTF-8", "utf-16", "Big5", "", "windows-1250 "}) {
        EXPECT_FALSE(charsetNamed(unknown)) << unknown;
    }
}

const char* const everySet[] = {
    "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "windows-874",  "iso-8859-1",   "iso-8859-2",
    "iso-8859-3",   "iso-8859-4",   "iso-8859-5",   "iso-8859-6",   "iso-8859-7",   "iso-8859-8",
    "iso-8859-9",   "iso-8859-10",  "iso-8859-11",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",
    "iso-8859-16",  "koi8-r",       "koi8-u",       "cp852",        "cp866",        "cp850",
    "cp437",        "us-ascii"};

TEST(CharsetTables, EverySetHasOneOneToOne) {
    // Each name of the table must be one glibc's iconv knows, or a stock file
    // declared in it would silently get no other forms. A line read in a set and
    // spelled in the same set must give the line back: one byte per character.
    for (const char* name : everySet) {
        const CharsetTable* table = charsetTable(*charsetNamed(name));
        ASSERT_NE(table, nullptr) << name;
        for (int byte = 0; byte < 256; ++byte) {
            const std::uint32_t character = table->characterOf(static_cast<unsigned char>(byte));
            if (byte < 0x80) {
                EXPECT_EQ(character, static_cast<std::uint32_t>(byte)) << name;
            }
            if (character != CharsetTable::noCharacter) {
                EXPECT_EQ(table->byteOf(character), byte) << name << " " << byte;
            }
        }
    }
}

TEST(CharsetTables, CharactersBothWays) {
    const CharsetTable& cp1250 = *charsetTable(*charsetNamed("windows-1250"));
    const CharsetTable& latin2 = *charsetTable(*charsetNamed("ISO-8859-2"));
    const CharsetTable& koi8r = *charsetTable(*charsetNamed("KOI8-R"));
    // Ś and Ą, where the two Polish sets differ; Ż, where they agree.
    EXPECT_EQ(cp1250.characterOf(0x8C), 0x015AU);
    EXPECT_EQ(latin2.characterOf(0xA6), 0x015AU);
    EXPECT_EQ(cp1250.byteOf(0x0104), 0xA5);
    EXPECT_EQ(latin2.byteOf(0x0104), 0xA1);
    EXPECT_EQ(latin2.byteOf(0x017B), cp1250.byteOf(0x017B));
    EXPECT_EQ(koi8r.characterOf(0xF1), 0x042FU);
    // What a set lacks: the euro sign in ISO-8859-2, an emoji anywhere, a letter
    // that only looks like one of the set's.
    EXPECT_EQ(latin2.byteOf(0x20AC), -1);
    EXPECT_EQ(cp1250.byteOf(0x1F600), -1);
    EXPECT_EQ(cp1250.byteOf(0x0141), 0xA3);
    EXPECT_EQ(charsetTable(*charsetNamed("windows-1252"))->byteOf(0x0141), -1);
#ifndef _WIN32
    // 98 is no character of windows-1250 for iconv.
    EXPECT_EQ(cp1250.characterOf(0x98), CharsetTable::noCharacter);
#endif
    // Made once: the same table each time.
    EXPECT_EQ(charsetTable(*charsetNamed("cp1250")), &cp1250);
}

}  // namespace

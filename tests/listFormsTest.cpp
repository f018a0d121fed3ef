#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "caseName.h"
#include "charset.h"
#include "listForms.h"
#include "run.h"

namespace {

// "ŻÓŁW-1" and "ŚĄ" in UTF-8, windows-1250 and ISO-8859-2 (the two sets differ in
// Ś and Ą).
const std::string turtleUtf8 = "\xC5\xBB\xC3\x93\xC5\x81W-1";
const std::string turtle1250 = "\xAF\xD3\xA3W-1";
const std::string saUtf8 = "\xC5\x9A\xC4\x84";
const std::string sa1250 = "\x8C\xA5";
const std::string sa88592 = "\xA6\xA1";

const Charset cp1250 = *charsetNamed("windows-1250");
const Charset latin2 = *charsetNamed("ISO-8859-2");

StockEncoding eightBit(std::optional<Charset> charset) {
    return StockEncoding{true, charset};
}

const StockEncoding utf8Stock{false, std::nullopt};
const StockEncoding latin1Stock{false, charsetNamed("latin1")};

struct FormsCase {
    const char* name;
    std::string line;
    StockEncoding stock;
    std::optional<Charset> ansi;
    std::vector<std::string> expected;
};

class Forms : public ::testing::TestWithParam<FormsCase> {};

TEST_P(Forms, OtherFormsOfALine) {
    EXPECT_EQ(otherForms(GetParam().line, GetParam().stock, GetParam().ansi), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Forms,
    ::testing::Values(
        FormsCase{"AsciiHasNone", "KUB-001", eightBit(cp1250), cp1250, {}},
        FormsCase{"Utf8LineIntoStockSet", turtleUtf8, eightBit(cp1250), std::nullopt, {turtle1250}},
        FormsCase{"StockSetLineIntoUtf8", turtle1250, eightBit(cp1250), std::nullopt, {turtleUtf8}},
        FormsCase{"Utf8LineInto88592", saUtf8, eightBit(latin2), std::nullopt, {sa88592}},
        FormsCase{"Line88592IntoUtf8", sa88592, eightBit(latin2), std::nullopt, {saUtf8}},
        FormsCase{"Line1250IntoUtf8", sa1250, eightBit(cp1250), std::nullopt, {saUtf8}},
        // The euro sign has no place in ISO-8859-2, Japanese none in windows-1250.
        FormsCase{
            "CharacterTheSetLacks", "\xC5\xBB\xE2\x82\xAC", eightBit(latin2), std::nullopt, {}},
        FormsCase{"JapaneseIn1250", "\xE6\x97\xA5", eightBit(cp1250), std::nullopt, {}},
        // 0x98 is no character of windows-1250.
        FormsCase{"ByteTheSetLacks", "A\x98", eightBit(cp1250), std::nullopt, {}},
        // C5 BB is "Ż" in UTF-8 and "Ĺ»" in windows-1250: taken as the UTF-8 it is.
        FormsCase{"ValidAsBothTakenAsUtf8", "\xC5\xBB", eightBit(cp1250), cp1250, {"\xAF"}},
        FormsCase{"UnknownStockSet", turtleUtf8, eightBit(std::nullopt), cp1250, {}},
        FormsCase{"Utf8StockUtf8Line", turtleUtf8, utf8Stock, cp1250, {}},
        FormsCase{"Utf8StockAnsiLine", turtle1250, utf8Stock, cp1250, {turtleUtf8}},
        FormsCase{"Utf8StockNoAnsi", turtle1250, utf8Stock, std::nullopt, {}},
        // A3 is "£" in Latin-1 and "Ł" in windows-1250.
        FormsCase{"Latin1StockBothSources", "\xA3", latin1Stock, cp1250, {"\xC2\xA3", "\xC5\x81"}},
        FormsCase{"Latin1StockNoAnsi", "\xA3", latin1Stock, std::nullopt, {"\xC2\xA3"}}),
    CaseName());

TEST(StockEncodings, FromTheKeptDeclarationOrLatin1) {
    const StockEncoding kept =
        stockEncodingOf("<?xml version=\"1.0\" encoding=\"WINDOWS-1250\"?>", false);
    EXPECT_TRUE(kept.ownBytes);
    EXPECT_EQ(kept.charset->codePage, 1250U);
    const StockEncoding unknown =
        stockEncodingOf("<?xml version=\"1.0\" encoding=\"TIS-620\"?>", false);
    EXPECT_TRUE(unknown.ownBytes);
    EXPECT_FALSE(unknown.charset);
    const StockEncoding latin1 = stockEncodingOf("", true);
    EXPECT_FALSE(latin1.ownBytes);
    EXPECT_EQ(latin1.charset->codePage, 28591U);
    const StockEncoding utf8 = stockEncodingOf("", false);
    EXPECT_FALSE(utf8.ownBytes);
    EXPECT_FALSE(utf8.charset);
}

TEST(AppendOtherForms, AsciiListUnchangedOthersAfterTheLines) {
    IDList ascii = {"A1", "KUB-001", "A1"};
    appendOtherForms(ascii, eightBit(cp1250));
    EXPECT_EQ(ascii, (IDList{"A1", "KUB-001", "A1"}));

    IDList mixed = {turtleUtf8, "KUB-001", sa1250};
    appendOtherForms(mixed, eightBit(cp1250));
    EXPECT_EQ(mixed, (IDList{turtleUtf8, "KUB-001", sa1250, turtle1250, saUtf8}));
}

TEST(AppendOtherForms, KeepsWhatTheLineNamesInAnyForm) {
    // The selection over the lines and their forms: the stock file in
    // windows-1250 holds "ŻÓŁW-1" raw, and the same symbol from references (UTF-8).
    const IDList allIDs = {turtle1250, turtleUtf8, "KUB-001", "XYZ"};
    for (const std::string& line : {turtleUtf8, turtle1250}) {
        IDList neededIDs = {line, "KUB-001"};
        appendOtherForms(neededIDs, eightBit(cp1250));
        IDList unneededIDs;
        findUnneededIDs(allIDs, neededIDs, unneededIDs);
        EXPECT_EQ(unneededIDs, IDList{"XYZ"});
    }
}

}  // namespace

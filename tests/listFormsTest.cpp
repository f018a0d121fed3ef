#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "caseName.h"
#include "charset.h"
#include "listForms.h"
#include "run.h"

namespace {

const Charset cp1250 = *charsetNamed("windows-1250");
const Charset latin2 = *charsetNamed("ISO-8859-2");
const Charset koi8r = *charsetNamed("KOI8-R");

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

// Each reading of the line (UTF-8, the stock file's set, ISO-8859-1, ANSI), spelled as the stock
// file holds it: in an 8-bit file its bytes where the set has the character, UTF-8 where a
// reference put it there, and all UTF-8.
void PrintTo(const FormsCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Forms,
    ::testing::Values(
        FormsCase{"AsciiHasNone", "KUB-001", eightBit(cp1250), cp1250, {}},
        // "Ż" in UTF-8: its byte in windows-1250; "Ĺ»", the line in windows-1250,
        // written as references; "Å»", the line in ISO-8859-1, with "»" raw and as a
        // reference.
        FormsCase{"Utf8LineIn1250",
                  "\xC5\xBB",
                  eightBit(cp1250),
                  std::nullopt,
                  {"\xAF", "\xC4\xB9\xC2\xBB", "\xC3\x85\xBB", "\xC3\x85\xC2\xBB"}},
        // "Ż" in windows-1250 as a reference; "¯" in ISO-8859-1, which windows-1250
        // lacks.
        FormsCase{
            "Line1250In1250", "\xAF", eightBit(cp1250), std::nullopt, {"\xC5\xBB", "\xC2\xAF"}},
        // "Ś" saved as ANSI on a Polish Windows, for an ISO-8859-2 file: there it is
        // A6; read as ISO-8859-2, 8C is a control character.
        FormsCase{
            "Ansi1250In88592", "\x8C", eightBit(latin2), cp1250, {"\xC2\x8C", "\xA6", "\xC5\x9A"}},
        // "Ł€": the set holds Ł, the euro sign only a reference can give.
        FormsCase{"Utf8MixIn88592",
                  "\xC5\x81\xE2\x82\xAC",
                  eightBit(latin2),
                  std::nullopt,
                  {"\xA3\xE2\x82\xAC", "\xC4\xB9\xC2\x81\xC3\xA2\xC2\x82\xC5\xB9",
                   "\xC3\x85\x81\xE2\x82\xC2\xAC", "\xC3\x85\xC2\x81\xC3\xA2\xC2\x82\xC2\xAC"}},
        FormsCase{"Koi8rUtf8Line",
                  "\xD0\xAF",
                  eightBit(koi8r),
                  std::nullopt,
                  {"\xF1", "\xD0\xBF\xE2\x95\x9E", "\xC3\x90\xC2\xAF"}},
        // "NÓŻ" in windows-1250 is valid UTF-8 too: read as both, and as ISO-8859-1.
        FormsCase{"AnsiValidAsUtf8InUtf8Stock",
                  "N\xD3\xAF",
                  utf8Stock,
                  cp1250,
                  {"N\xC3\x93\xC2\xAF", "N\xC3\x93\xC5\xBB"}},
        // "È" from a list kept for a file that an earlier run converted to UTF-8.
        FormsCase{"Latin1LineInUtf8Stock", "\xC8", utf8Stock, std::nullopt, {"\xC3\x88"}},
        FormsCase{"Latin1LineInLatin1Stock", "\xC8", latin1Stock, std::nullopt, {"\xC3\x88"}},
        // "日" has no byte in windows-1250 and stays as it is; never a stand-in
        // such as "?". Its bytes read in windows-1250 are "ć—Ą".
        FormsCase{"JapaneseIn1250",
                  "\xE6\x97\xA5",
                  eightBit(cp1250),
                  std::nullopt,
                  {"\xC4\x87\xE2\x80\x94\xC4\x84", "\xC3\xA6\xC2\x97\xC2\xA5"}},
        // 98 is no character of windows-1250, nor is the line UTF-8: only its
        // reading in ISO-8859-1 is left.
        FormsCase{"ByteThe1250Lacks", "A\x98", eightBit(cp1250), std::nullopt, {"A\xC2\x98"}},
        // A set that the tool does not know: only UTF-8 spellings.
        FormsCase{"UnknownStockSet",
                  "\xC5\xBB",
                  eightBit(std::nullopt),
                  cp1250,
                  {"\xC3\x85\xC2\xBB", "\xC4\xB9\xC2\xBB"}},
        // Noise that no symbol holds: a byte-order mark where two files were
        // joined, carriage returns of a line ended CR CR LF.
        FormsCase{"MarkBeforeAscii",
                  "\xEF\xBB\xBF"
                  "B2",
                  eightBit(std::nullopt),
                  std::nullopt,
                  {"B2",
                   "\xC3\xAF\xC2\xBB\xC2\xBF"
                   "B2"}},
        FormsCase{"CarriageReturnsAfter", "D4\r\r", eightBit(cp1250), cp1250, {"D4"}},
        FormsCase{"MarksAndReturns",
                  "\xEF\xBB\xBF\xEF\xBB\xBF"
                  "A\r",
                  eightBit(std::nullopt),
                  std::nullopt,
                  {"A",
                   "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xAF\xC2\xBB\xC2\xBF"
                   "A\r"}},
        FormsCase{"OnlyACarriageReturn", "\r", utf8Stock, std::nullopt, {}},
        FormsCase{"MarkBeforeUtf8",
                  "\xEF\xBB\xBF\xC5\xBB",
                  utf8Stock,
                  std::nullopt,
                  {"\xC5\xBB", "\xC3\x85\xC2\xBB", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\x85\xC2\xBB"}}),
    CaseName());

struct SelectionCase {
    const char* name;
    IDList stockSymbols;
    IDList lines;
    StockEncoding stock;
    std::optional<Charset> ansi;
    std::vector<std::string> kept;
};

class SelectionWithForms : public ::testing::TestWithParam<SelectionCase> {};

std::vector<std::string> keptBy(const IDList& stockSymbols, const IDList& neededIDs) {
    IDList unneeded;
    findUnneededIDs(stockSymbols, neededIDs, unneeded);
    std::vector<std::string> kept;
    for (const std::string_view symbol : stockSymbols) {
        if (std::find(unneeded.begin(), unneeded.end(), symbol) == unneeded.end()) {
            kept.emplace_back(symbol);
        }
    }
    return kept;
}

// The selection over the lines and their forms keeps what the lines name in any
// spelling, and every product that the lines' bytes alone keep.
TEST_P(SelectionWithForms, KeepsMoreNeverFewer) {
    const SelectionCase& selection = GetParam();
    const std::vector<std::string> strict = keptBy(selection.stockSymbols, selection.lines);
    IDList neededIDs = selection.lines;
    for (const std::string_view line : selection.lines) {
        for (const std::string& form : otherForms(line, selection.stock, selection.ansi)) {
            neededIDs.push_back(form);
        }
    }
    const std::vector<std::string> kept = keptBy(selection.stockSymbols, neededIDs);
    EXPECT_EQ(kept, selection.kept);
    for (const std::string& symbol : strict) {
        EXPECT_NE(std::find(kept.begin(), kept.end(), symbol), kept.end()) << symbol;
    }
}

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionWithForms,
    ::testing::Values(
        // ISO-8859-1 "CRÈME" for a file that the first run wrote in UTF-8.
        SelectionCase{"Latin1ListSecondRun",
                      {"CR\xC3\x88ME", "CR\xC3\x89ME", "X"},
                      {"CR\xC8ME", "X"},
                      utf8Stock,
                      std::nullopt,
                      {"CR\xC3\x88ME", "X"}},
        // "ŁÓDŹ-5€" in ISO-8859-2: its own bytes, the euro sign from a reference.
        SelectionCase{"MixedSymbolUtf8List",
                      {"\xA3\xD3"
                       "D\xAC-5\xE2\x82\xAC",
                       "\xA3\xD3"
                       "D\xAC-5"},
                      {"\xC5\x81\xC3\x93"
                       "D\xC5\xB9-5\xE2\x82\xAC"},
                      eightBit(latin2),
                      std::nullopt,
                      {"\xA3\xD3"
                       "D\xAC-5\xE2\x82\xAC"}},
        // "ŻÓŁW-😀" in windows-1250, listed in UTF-8 and in windows-1250 with the
        // emoji as the list can hold it (not at all: "?" names another symbol).
        SelectionCase{"EmojiIn1250",
                      {"\xAF\xD3\xA3W-\xF0\x9F\x98\x80", "\xAF\xD3\xA3W-?"},
                      {"\xC5\xBB\xC3\x93\xC5\x81W-\xF0\x9F\x98\x80"},
                      eightBit(cp1250),
                      std::nullopt,
                      {"\xAF\xD3\xA3W-\xF0\x9F\x98\x80"}},
        // "ŚRUBA-ą1" in ISO-8859-2, listed as ANSI on a Polish Windows.
        SelectionCase{"Ansi1250For88592",
                      {"\xA6RUBA-\xB1"
                       "1",
                       "\x8CRUBA-\xB9"
                       "1 "},
                      {"\x8CRUBA-\xB9"
                       "1"},
                      eightBit(latin2),
                      cp1250,
                      {"\xA6RUBA-\xB1"
                       "1"}},
        // "NÓŻ-01" as ANSI is valid UTF-8 ("NӯĀ-01"): read both ways.
        SelectionCase{"AnsiValidAsUtf8",
                      {"N\xC3\x93\xC5\xBB-01", "N\xD3\xAF-01"},
                      {"N\xD3\xAF-01"},
                      utf8Stock,
                      cp1250,
                      {"N\xC3\x93\xC5\xBB-01", "N\xD3\xAF-01"}},
        // An exporter that wrote every letter beyond ASCII as a reference.
        SelectionCase{"AllReferencesIn1250",
                      {"\xC5\xBB\xC3\x93\xC5\x81W", "\xAF\xD3\xA3W"},
                      {"\xAF\xD3\xA3W"},
                      eightBit(cp1250),
                      std::nullopt,
                      {"\xC5\xBB\xC3\x93\xC5\x81W", "\xAF\xD3\xA3W"}},
        SelectionCase{"Noise",
                      {"A1", "B2", "D4", "E5"},
                      {"A1",
                       "\xEF\xBB\xBF"
                       "B2",
                       "D4\r"},
                      utf8Stock,
                      std::nullopt,
                      {"A1", "B2", "D4"}},
        // "Ł" names neither a stand-in nor the letter without its stroke.
        SelectionCase{"NoStandIn",
                      {"?-1", "L-1", "\xA3-1"},
                      {"\xC5\x81-1"},
                      eightBit(*charsetNamed("windows-1252")),
                      std::nullopt,
                      {}}),
    CaseName());

TEST(StockEncodings, FromTheKeptDeclarationOrLatin1) {
    const StockEncoding kept =
        stockEncodingOf("<?xml version=\"1.0\" encoding=\"WINDOWS-1250\"?>", false);
    EXPECT_TRUE(kept.ownBytes);
    EXPECT_EQ(kept.charset->codePage, 1250U);
    const StockEncoding unknown =
        stockEncodingOf("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", false);
    EXPECT_TRUE(unknown.ownBytes);
    EXPECT_FALSE(unknown.charset);
    const StockEncoding latin1 = stockEncodingOf("", true);
    EXPECT_FALSE(latin1.ownBytes);
    EXPECT_EQ(latin1.charset->codePage, 28591U);
    const StockEncoding utf8 = stockEncodingOf("", false);
    EXPECT_FALSE(utf8.ownBytes);
    EXPECT_FALSE(utf8.charset);
}

TEST(AppendOtherForms, AfterTheLinesOnlyThoseThatCouldBeASymbol) {
    const IDList stockSymbols = {"\xAF\xD3\xA3W-1", "KUB-001", "\xC5\x9A\xC4\x84"};
    IDList ascii = {"A1", "KUB-001", "A1"};
    appendOtherForms(ascii, eightBit(cp1250), stockSymbols);
    EXPECT_EQ(ascii, (IDList{"A1", "KUB-001", "A1"}));

    // An ASCII list still has a form for a line that ends in a carriage return.
    IDList asciiWithReturn = {"A1", "KUB-001\r"};
    appendOtherForms(asciiWithReturn, eightBit(cp1250), stockSymbols);
    EXPECT_EQ(asciiWithReturn, (IDList{"A1", "KUB-001\r", "KUB-001"}));
    // A carriage return inside a line is part of it: no other form.
    IDList returnInside = {"A\rB", "KUB-001"};
    appendOtherForms(returnInside, eightBit(cp1250), stockSymbols);
    EXPECT_EQ(returnInside, (IDList{"A\rB", "KUB-001"}));

    // "ŻÓŁW-1" in UTF-8 and "ŚĄ" in windows-1250 get the forms of the symbols in
    // stock; the forms of "Ż" ("\xAF", and "Ĺ»" all in UTF-8) have neither the length
    // nor the first byte of any symbol in stock, and are left out.
    IDList mixed = {"\xC5\xBB\xC3\x93\xC5\x81W-1", "KUB-001", "\x8C\xA5", "\xC5\xBB"};
    appendOtherForms(mixed, eightBit(cp1250), stockSymbols);
    EXPECT_EQ(mixed, (IDList{"\xC5\xBB\xC3\x93\xC5\x81W-1", "KUB-001", "\x8C\xA5", "\xC5\xBB",
                             "\xAF\xD3\xA3W-1", "\xC5\x9A\xC4\x84"}));
}

}  // namespace

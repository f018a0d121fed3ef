#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "caseName.h"
#include "charset.h"
#include "eightBit.h"
#include "run.h"
#include "stockLoad.h"
#include "symbolCharacters.h"

namespace {

const Charset cp1250 = *charsetNamed("windows-1250");
const Charset latin2 = *charsetNamed("ISO-8859-2");
const Charset koi8r = *charsetNamed("KOI8-R");
const Charset cp852 = *charsetNamed("cp852");

StockEncoding eightBit(std::optional<Charset> charset) {
    StockEncoding stock;
    stock.ownBytes = true;
    stock.charset = charset;
    return stock;
}

const StockEncoding utf8Stock;
const StockEncoding latin1Stock = stockEncodingOf("", true);

// The text that an escaped document holds for `bytes`, the file's own.
std::string own(const std::string& bytes) {
    std::string escaped(escapedSize(bytes), '\0');
    escapeBytes(bytes, &escaped[0]);
    return escaped;
}

// The symbols that an 8-bit stock file in `charset` gives for the symbols an escaped
// document holds as `asLoaded`, noted in `stock` as readAllIDs notes them.
IDList eightBitSymbols(const std::vector<std::string>& asLoaded, StockEncoding& stock) {
    IDList symbols;
    for (const std::string& text : asLoaded) {
        const std::string symbol = unescapeBytes(text);
        noteSymbolBytes(text, symbol, symbols.size(), stock);
        symbols.push_back(symbol);
    }
    return symbols;
}

struct ReadingsCase {
    const char* name;
    std::string line;
    StockEncoding stock;
    std::optional<Charset> ansi;
    std::optional<Charset> oem;
    std::vector<std::string> expected;
};

class Readings : public ::testing::TestWithParam<ReadingsCase> {};

TEST_P(Readings, OfALine) {
    const ReadingsCase& reading = GetParam();
    EXPECT_EQ(lineReadings(reading.line, reading.stock, reading.ansi, reading.oem),
              reading.expected);
}

// Each reading in UTF-8, in NFC, in the order UTF-8, the stock file's set, ISO-8859-1,
// ANSI, OEM, each once.
INSTANTIATE_TEST_SUITE_P(
    Cases, Readings,
    ::testing::Values(
        ReadingsCase{"AsciiHasNone", "KUB-001", eightBit(cp1250), cp1250, cp852, {}},
        // "Ż" in UTF-8; read in windows-1250 "Ĺ»", in ISO-8859-1 "Å»".
        ReadingsCase{"Utf8LineIn1250Stock",
                     "\xC5\xBB",
                     eightBit(cp1250),
                     std::nullopt,
                     std::nullopt,
                     {"\xC5\xBB", "\xC4\xB9\xC2\xBB", "\xC3\x85\xC2\xBB"}},
        // "Ś" saved as ANSI on a Polish Windows; in ISO-8859-2 and -1, 8C is a
        // control character; in OEM 852 it is "î".
        ReadingsCase{"AnsiAndOem",
                     "\x8C",
                     eightBit(latin2),
                     cp1250,
                     cp852,
                     {"\xC2\x8C", "\xC5\x9A", "\xC3\xAE"}},
        ReadingsCase{
            "Koi8r", "\xF1", eightBit(koi8r), std::nullopt, std::nullopt, {"\xD0\xAF", "\xC3\xB1"}},
        // "NÓŻ" in windows-1250 is valid UTF-8 too ("NӯĀ"): read every way.
        ReadingsCase{"AnsiValidAsUtf8",
                     "N\xD3\xAF",
                     utf8Stock,
                     cp1250,
                     std::nullopt,
                     {"N\xD3\xAF", "N\xC3\x93\xC2\xAF", "N\xC3\x93\xC5\xBB"}},
        // The UTF-8 "CAFÉ" read as windows-1252 is "CAFÃ‰"; as ISO-8859-1, "CAFÃ" and
        // the control character U+0089.
        ReadingsCase{"Utf8LineReadAsAnsi1252",
                     "CAF\xC3\x89",
                     utf8Stock,
                     *charsetNamed("windows-1252"),
                     std::nullopt,
                     {"CAF\xC3\x89", "CAF\xC3\x83\xC2\x89", "CAF\xC3\x83\xE2\x80\xB0"}},
        // 98 is no character of windows-1250, nor is the line UTF-8.
        ReadingsCase{"ByteTheSetLacks",
                     "A\x98",
                     eightBit(cp1250),
                     std::nullopt,
                     std::nullopt,
                     {"A\xC2\x98"}},
        // Decomposed "Ó" (O and U+0301) comes out composed in every reading that
        // has it.
        ReadingsCase{"DecomposedLetter",
                     "O\xCC\x81-1",
                     utf8Stock,
                     std::nullopt,
                     std::nullopt,
                     {"\xC3\x93-1", "O\xC3\x8C\xC2\x81-1"}},
        // "ŻÓŁ" in windows-1250 read as ISO-8859-1 gives "¯Ó£": already composed.
        ReadingsCase{"Latin1Reading",
                     "\xAF\xD3\xA3",
                     latin1Stock,
                     std::nullopt,
                     std::nullopt,
                     {"\xC2\xAF\xC3\x93\xC2\xA3"}},
        // Noise that no symbol holds: a byte-order mark where two files were joined,
        // carriage returns of a line ended CR CR LF.
        ReadingsCase{"MarkBeforeAscii",
                     "\xEF\xBB\xBF"
                     "B2",
                     utf8Stock,
                     std::nullopt,
                     std::nullopt,
                     {"B2",
                      "\xC3\xAF\xC2\xBB\xC2\xBF"
                      "B2"}},
        ReadingsCase{"CarriageReturnsAfter", "D4\r\r", eightBit(cp1250), cp1250, cp852, {"D4"}},
        ReadingsCase{"OnlyACarriageReturn", "\r", utf8Stock, std::nullopt, std::nullopt, {}},
        ReadingsCase{
            "TwoMarksAndUtf8",
            "\xEF\xBB\xBF\xEF\xBB\xBF\xC5\xBB\r",
            utf8Stock,
            std::nullopt,
            std::nullopt,
            {"\xC5\xBB", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xAF\xC2\xBB\xC2\xBF\xC3\x85\xC2\xBB"}}),
    CaseName());

TEST(Nfc, ComposesReordersAndRefusesWhatIsNoUtf8) {
    const auto nfc = [](const std::string& text) {
        std::string out = "x";
        return appendNfc(text, out) ? out : std::string("refused");
    };
    EXPECT_EQ(nfc("O\xCC\x81"), "x\xC3\x93");
    // Below U+0300 nothing changes; a mark after a letter composes with it.
    EXPECT_EQ(nfc("\xC5\x81\xC3\x93"), "x\xC5\x81\xC3\x93");
    // Hangul jamo compose into a syllable; the Angstrom sign is the letter Å.
    EXPECT_EQ(nfc("\xE1\x84\x80\xE1\x85\xA1"), "x\xEA\xB0\x80");
    EXPECT_EQ(nfc("\xE2\x84\xAB"), "x\xC3\x85");
    // Two marks out of their canonical order: dot below (220) before acute (230).
    EXPECT_EQ(nfc("a\xCC\x81\xCC\xA3"), "x\xE1\xBA\xA1\xCC\x81");
    EXPECT_EQ(nfc("\xC3"), "refused");
    EXPECT_EQ(nfc("\xED\xA0\x80"), "refused");
}

TEST(SymbolCharacters, ByteReadInTheSetReferenceByItsCharacter) {
    StockEncoding stock = eightBit(cp1250);
    // "ŁÓDŹ" raw; "&#321;ÓDŹ", a reference to a letter of the set beside raw ones;
    // all references; a reference to "€" beside raw letters; "O" and U+0301 as
    // references; a byte that windows-1250 lacks.
    const IDList symbols = eightBitSymbols(
        {own("\xA3\xD3") + "D" + own("\x8F"), "\xC5\x81" + own("\xD3") + "D" + own("\x8F"),
         "\xC5\x81\xC3\x93"
         "D\xC5\xB9",
         own("\xA3") + "\xE2\x82\xAC", "O\xCC\x81", own("\x98"), "KUB"},
        stock);
    const std::string lodz =
        "\xC5\x81\xC3\x93"
        "D\xC5\xB9";
    EXPECT_EQ(symbolCharacters(symbols[0], 0, stock), lodz);
    EXPECT_EQ(symbolCharacters(symbols[1], 1, stock), lodz);
    EXPECT_EQ(symbolCharacters(symbols[2], 2, stock), lodz);
    EXPECT_EQ(symbolCharacters(symbols[3], 3, stock), "\xC5\x81\xE2\x82\xAC");
    EXPECT_EQ(symbolCharacters(symbols[4], 4, stock), "\xC3\x93");
    EXPECT_EQ(symbolCharacters(symbols[5], 5, stock), std::nullopt);
    EXPECT_EQ(symbolCharacters(symbols[6], 6, stock), "KUB");
    // The bytes of the first two differ, though a reader sees the same letters.
    EXPECT_NE(symbols[0], symbols[1]);
    EXPECT_EQ(stock.ownByteSymbols, (std::vector<std::size_t>{0, 1, 3, 5}));
    EXPECT_EQ(stock.mixedSymbols.size(), 2U);

    // A set that the tool does not know gives its own bytes no characters.
    StockEncoding unknown = eightBit(std::nullopt);
    const IDList unknownSymbols = eightBitSymbols({own("\x93\xFA"), "\xE6\x97\xA5"}, unknown);
    EXPECT_EQ(symbolCharacters(unknownSymbols[0], 0, unknown), std::nullopt);
    EXPECT_EQ(symbolCharacters(unknownSymbols[1], 1, unknown), "\xE6\x97\xA5");
    // A UTF-8 file's symbols are their UTF-8, in NFC.
    EXPECT_EQ(symbolCharacters("E\xCC\x81", 0, utf8Stock), "\xC3\x89");
}

struct CharacterSelectionCase {
    const char* name;
    // The symbols as an escaped document holds them (own() marks the file's bytes) in
    // an 8-bit stock, or the symbols of a UTF-8 one.
    std::vector<std::string> asLoaded;
    IDList lines;
    StockEncoding stock;
    // The places of the symbols kept.
    std::vector<std::size_t> kept;
};

class CharacterSelection : public ::testing::TestWithParam<CharacterSelectionCase> {};

std::vector<std::size_t> keptPlaces(const std::vector<bool>& unneeded) {
    std::vector<std::size_t> kept;
    for (std::size_t place = 0; place < unneeded.size(); ++place) {
        if (!unneeded[place]) {
            kept.push_back(place);
        }
    }
    return kept;
}

// The selection as a run makes it: by bytes, then by characters. It keeps what a line names in any
// encoding and normal form, and every product that the lines' bytes alone keep.
TEST_P(CharacterSelection, KeepsMoreNeverFewer) {
    const CharacterSelectionCase& selection = GetParam();
    StockEncoding stock = selection.stock;
    IDList symbols;
    if (stock.ownBytes) {
        symbols = eightBitSymbols(selection.asLoaded, stock);
    } else {
        for (const std::string& symbol : selection.asLoaded) {
            symbols.push_back(symbol);
        }
    }
    const std::vector<std::size_t> strict = keptPlaces(markUnneeded(symbols, selection.lines));

    std::vector<bool> unneeded = markUnneeded(symbols, selection.lines);
    keepListedCharacters(selection.lines, symbols, stock, unneeded);
    const std::vector<std::size_t> kept = keptPlaces(unneeded);
    EXPECT_EQ(kept, selection.kept);
    EXPECT_TRUE(std::includes(kept.begin(), kept.end(), strict.begin(), strict.end()));

    // The run's own selection, which looks the symbols up by bytes among the lines and
    // their readings spelled as the symbols hold them, keeps the same.
    IDList lines = selection.lines;
    EXPECT_EQ(keptPlaces(markUnlisted(symbols, lines, stock)), selection.kept);
}

const std::string lodzUtf8 =
    "\xC5\x81\xC3\x93"
    "D\xC5\xB9-1";

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterSelection,
    ::testing::Values(
        // "ŁÓDŹ-1" raw, with a reference to its Ł, all references, and decomposed,
        // all kept by the UTF-8 line; "LODZ-1" is other characters.
        CharacterSelectionCase{"SpellingsIn1250Utf8List",
                               {own("\xA3\xD3") + "D" + own("\x8F") + "-1",
                                "\xC5\x81" + own("\xD3") + "D" + own("\x8F") + "-1", lodzUtf8,
                                "L\xCC\x81" + own("\xD3") + "D" + own("\x8F") + "-1", "LODZ-1"},
                               {lodzUtf8},
                               eightBit(cp1250),
                               {0, 1, 2}},
        // The same list saved in windows-1250 and in NFD.
        CharacterSelectionCase{"SpellingsIn1250OwnList",
                               {own("\xA3\xD3") + "D" + own("\x8F") + "-1",
                                "\xC5\x81" + own("\xD3") + "D" + own("\x8F") + "-1", lodzUtf8},
                               {"\xA3\xD3"
                                "D\x8F-1"},
                               eightBit(cp1250),
                               {0, 1, 2}},
        CharacterSelectionCase{"NfdListForComposedSymbol",
                               {own("\xD3") + "-2", "\xC3\x93-2"},
                               {"O\xCC\x81-2"},
                               eightBit(latin2),
                               {0, 1}},
        // "ŁÓDŹ-5€" in ISO-8859-2: its own bytes, the euro sign from a reference.
        CharacterSelectionCase{"ReferenceOutsideTheSet",
                               {own("\xA3\xD3") + "D" + own("\xAC") + "-5\xE2\x82\xAC",
                                own("\xA3\xD3") + "D" + own("\xAC") + "-5"},
                               {"\xC5\x81\xC3\x93"
                                "D\xC5\xB9-5\xE2\x82\xAC"},
                               eightBit(latin2),
                               {0}},
        // Raw bytes that happen to be the UTF-8 of a reading ("Ĺ»" in windows-1250 is
        // C5 BB, the UTF-8 of "Ż") are other characters: only the line's own bytes
        // keep them.
        CharacterSelectionCase{"RawBytesAreNoReading",
                               {own("\xC5\xBB"), own("\xAF")},
                               {"\xC3\x85\xC2\xBB"},
                               eightBit(cp1250),
                               {}},
        CharacterSelectionCase{"StrictStillKeeps",
                               {own("\xC5\xBB"), own("\xAF")},
                               {"\xC5\xBB"},
                               eightBit(cp1250),
                               {0, 1}},
        // "ĘŚ" in windows-1250 is CA 8C, the UTF-8 of "ʌ": a line that names the first
        // keeps no symbol that a reference gives those bytes.
        CharacterSelectionCase{"OwnSpellingThatIsUtf8",
                               {own("\xCA\x8C"), "\xCA\x8C", "A"},
                               {"\xC4\x98\xC5\x9A", "A\r\r"},
                               eightBit(cp1250),
                               {0, 2}},
        // ISO-8859-1 "CRÈME" for a file that the first run wrote in UTF-8.
        CharacterSelectionCase{"Latin1ListSecondRun",
                               {"CR\xC3\x88ME", "CR\xC3\x89ME", "X"},
                               {"CR\xC8ME", "X"},
                               utf8Stock,
                               {0, 2}},
        // A UTF-8 line also keeps what its ISO-8859-1 reading spells.
        CharacterSelectionCase{"Latin1ReadingOfUtf8",
                               {"CAF\xC3\x89", "CAF\xC3\x83\xE2\x80\xB0"},
                               {"CAF\xC3\x89"},
                               utf8Stock,
                               {0}},
        CharacterSelectionCase{"Noise",
                               {"A1", "B2", "D4", "E5", "\xC5\xBB"},
                               {"A1",
                                "\xEF\xBB\xBF"
                                "B2",
                                "D4\r", "\xEF\xBB\xBF\xC5\xBB\r\r"},
                               utf8Stock,
                               {0, 1, 2, 4}},
        // "Ł" names neither a stand-in nor the letter without its stroke.
        CharacterSelectionCase{"NoStandIn",
                               {own("?") + "-1", "L-1", own("\xA3") + "-1"},
                               {"\xC5\x81-1"},
                               eightBit(*charsetNamed("windows-1252")),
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

}  // namespace

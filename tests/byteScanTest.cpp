#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "byteScan.h"
#include "caseName.h"
#include "codeUnits.h"
#include "guardedBytes.h"
#include "sameScan.h"

std::ostream& operator<<(std::ostream& out, const DroppedWhitespace& dropped) {
    return out << "{" << (dropped.beforePart ? "before " : "after ") << dropped.part << " '"
               << dropped.text << "'}";
}

// Scans are shown whole where they differ.
std::ostream& operator<<(std::ostream& out, const ByteScan& scan) {
    return out << "{nul " << scan.hidesContentAfterNul << ", whitespace " << scan.refersToWhitespace
               << ", entity " << scan.refersToEntity << ", no character "
               << scan.refersToNoCharacter << ", carriage return " << scan.refersToCarriageReturn
               << ", joins texts " << scan.mayJoinTexts << ", doctype " << scan.doctypeBegin << "-"
               << scan.doctypeEnd << ", first markup " << scan.firstMarkup << ", later declaration "
               << scan.laterDeclaration << "}";
}

namespace {

using namespace std::string_literals;

// The scan of `bytes` with each search for the quick stops that the build and the
// processor have for the encoding's code units; they must all find the same, and the
// same as the scan that follows every tag reading one unit at a time. The bytes end
// at an unreadable page, so that the scan cannot read past them unseen.
ByteScan scanEachWay(const std::string& text, pugi::xml_encoding encoding) {
    const GuardedBytes guarded(text);
    const std::string_view bytes = guarded.view();
    const std::vector<QuickStopSearch> searches =
        quickStopSearches(codeUnitSize(encoding), codeUnitsBigEndian(encoding));
    const ByteScan first = scanStockBytesUnitByUnit(bytes, encoding);
    for (const QuickStopSearch search : searches) {
        EXPECT_EQ(scanStockBytes(bytes, encoding, search), first);
    }
    EXPECT_EQ(scanStockBytes(bytes, encoding), first);
    return first;
}

// A case of the tables below: a file's bytes, and whether the scan finds there what
// the table is about.
struct FlagCase {
    const char* name;
    std::string bytes;
    bool found;
};

void PrintTo(const FlagCase& c, std::ostream* out) {
    *out << c.name;
}

bool hides(const std::string& bytes, pugi::xml_encoding encoding) {
    return scanEachWay(bytes, encoding).hidesContentAfterNul;
}

class NulScan : public ::testing::TestWithParam<FlagCase> {};

TEST_P(NulScan, FindsWhatWouldEndATextEarly) {
    EXPECT_EQ(hides(GetParam().bytes, pugi::encoding_utf8), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    References, NulScan,
    ::testing::Values(FlagCase{"Plain", "<a>x &amp; y &#10; &#x41;</a>", false},
                      FlagCase{"Decimal", "<a>x&#0;y</a>", true},
                      FlagCase{"LeadingZeros", "<a b='&#0000;'/>", true},
                      FlagCase{"Hex", "<a>&#x00;</a>", true},
                      FlagCase{"HexUpperDigits", "<a>&#x0;&#xA;</a>", true},
                      // Past 32 bits the value is no character (see NoCharacters), not 0.
                      FlagCase{"WrapsRoundToZero", "<a>&#4294967296;</a>", false},
                      FlagCase{"HexWrapsRoundToZero", "<a>&#x100000000;</a>", false},
                      FlagCase{"HexDigitFNonZero", "<a>&#xf;&#xF0;</a>", false},
                      FlagCase{"UpperCaseXNotAReference", "<a>&#X0;</a>", false},
                      FlagCase{"NoDigits", "<a>&#;&#x;</a>", false},
                      FlagCase{"NoSemicolon", "<a>&#0 </a>", false},
                      FlagCase{"Restarted", "<a>&#1&#0;</a>", true},
                      FlagCase{"NonZero", "<a>&#10;&#x1F;&#48;</a>", false},
                      // The library drops text outside every element unread.
                      FlagCase{"BeforeTheDocumentElement", "&#0;<a/>", false},
                      FlagCase{"AfterTheDocumentElement", "<a></a>stray &#0; text", false},
                      FlagCase{"BetweenTopLevelElements", "<a/>&#0;<b>x</b>", false},
                      FlagCase{"AfterAnInnerEmptyElement", "<a><b/>&#0;</a>", true},
                      FlagCase{"AfterAnInnerElement", "<a><b>x</b>&#0;</a>", true},
                      FlagCase{"InAttributeOfASecondElement", "<a/><b c='&#0;'/>", true},
                      FlagCase{"NulByteThenContent", "<a/>\0<b/>"s, true},
                      FlagCase{"NulByteInText", "<a>x\0y</a>"s, true},
                      FlagCase{"AmpersandAfterNulByte", "<a/>\n\0&"s, true},
                      FlagCase{"ReferenceAfterNulByte", "<a/>\0&#65;"s, true},
                      FlagCase{"TrailingNulPadding", "<a/>\n\0\0\0 \r\n\0"s, false}),
    CaseName());

// The same reference must be found in code units of two and four bytes, in either byte order.
TEST(NulScanUnits, ReadsUtf16AndUtf32CodeUnits) {
    // This is `<a>&#0;</a>` with the low byte first. The literal is split before the digit 0
    // because `\0` followed directly by an octal digit would be read as one longer escape.
    const std::string reference =
        "<\0a\0>\0&\0#\0"
        "0\0;\0<\0/\0a\0>\0"s;
    EXPECT_TRUE(hides(reference, pugi::encoding_utf16_le));
    // The zero bytes of UTF-16 are no NUL characters.
    const std::string plain = "<\0a\0/\0>\0"s;
    EXPECT_FALSE(hides(plain, pugi::encoding_utf16_le));
    EXPECT_FALSE(hides("\0<\0a\0/\0>"s, pugi::encoding_utf16_be));
    // Here the high bytes come first, four to a unit, and the element is left open: `<a>&#0;`.
    EXPECT_TRUE(
        hides("\0\0\0<\0\0\0a\0\0\0>\0\0\0&\0\0\0#\0\0\0"
              "0\0\0\0;"s,
              pugi::encoding_utf32_be));
}

class WhitespaceReferences : public ::testing::TestWithParam<FlagCase> {};

TEST_P(WhitespaceReferences, AreFound) {
    EXPECT_EQ(scanEachWay(GetParam().bytes, pugi::encoding_utf8).refersToWhitespace,
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    References, WhitespaceReferences,
    ::testing::Values(FlagCase{"None", "<a> \t\n&amp;&#13;&#65;&#x2013;</a>", false},
                      FlagCase{"Space", "<a>&#32;</a>", true},
                      FlagCase{"TabInHex", "<a>&#x9;</a>", true},
                      FlagCase{"LineFeedInUpperHex", "<a>&#x0A;</a>", true},
                      FlagCase{"AfterOtherReferences", "<a>&#65;&lt;&#10;</a>", true},
                      FlagCase{"WrapsRoundToSpace", "<a>&#4294967328;</a>", false},
                      FlagCase{"NoSemicolon", "<a>&#32 </a>", false},
                      FlagCase{"UpperCaseX", "<a>&#X20;</a>", false}),
    CaseName());

TEST(WhitespaceReferencesUnits, AreFoundInUtf16) {
    // Spells `<a>&#32;` in UTF-16, low byte first. The literal is split before 3 and before 2 so
    // that neither digit joins the `\0` ahead of it.
    EXPECT_TRUE(scanEachWay("<\0a\0>\0&\0#\0"
                            "3\0"
                            "2\0;\0"s,
                            pugi::encoding_utf16_le)
                    .refersToWhitespace);
}

// References to what no character can be; the control characters are characters
// that the library writes back as references ("&#01;").
class NoCharacters : public ::testing::TestWithParam<FlagCase> {};

TEST_P(NoCharacters, AreFound) {
    EXPECT_EQ(scanEachWay(GetParam().bytes, pugi::encoding_utf8).refersToNoCharacter,
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    References, NoCharacters,
    ::testing::Values(
        FlagCase{"SurrogatePair", "<a>&#55357;&#56832;</a>", true},
        FlagCase{"LoneLeadInHex", "<a>&#xD800;</a>", true},
        FlagCase{"LastTrailInAnAttribute", "<a b='&#xdfff;'/>", true},
        FlagCase{"AroundTheSurrogates", "<a>&#xD7FF;&#xE000;&#xFFFD;</a>", false},
        FlagCase{"NonCharacterFFFE", "<a>&#xFFFE;</a>", true},
        FlagCase{"NonCharacterFFFF", "<a b=\"&#65535;\"/>", true},
        FlagCase{"LastCharacter", "<a>&#x10FFFF;&#1114111;</a>", false},
        FlagCase{"PastTheLast", "<a>&#1114112;</a>", true},
        FlagCase{"PastTheLastInHex", "<a>&#x110000;</a>", true},
        FlagCase{"WrapsRoundToA", "<a>&#4294967361;</a>", true},
        FlagCase{"WrapsRoundToZero", "<a>&#4294967296;&#x100000000;</a>", true},
        FlagCase{"HexWrapsRoundToASurrogate", "<a>&#x10000D800;</a>", true},
        FlagCase{"ManyDigits", "<a>&#99999999999;&#xf00000000;</a>", true},
        FlagCase{"LeadingZeros", "<a>&#00000000000000000065;&#x0000000000041;</a>", false},
        FlagCase{"ControlCharacters", "<a b='&#1;'>&#x1F;&#11;</a>", false},
        FlagCase{"UpperCaseX", "<a>&#XD800;</a>", false},
        FlagCase{"NoSemicolon", "<a>&#xD800 &#1114112</a>", false},
        FlagCase{"InCommentAndCdata", "<a><!-- &#xD800; --><![CDATA[&#xD800;]]></a>", false},
        FlagCase{"OutsideTheDocumentElement", "&#xD800;<a/>&#1114112;", false}),
    CaseName());

TEST(NoCharactersUnits, AreFoundInUtf16AndUtf32) {
    std::string utf16;
    std::string utf32;
    for (const char c : std::string("<a>&#xD800;</a>")) {
        utf16 += std::string(1, c) + '\0';
        utf32 += std::string(1, c) + "\0\0\0"s;
    }
    EXPECT_TRUE(scanEachWay(utf16, pugi::encoding_utf16_le).refersToNoCharacter);
    EXPECT_TRUE(scanEachWay(utf32, pugi::encoding_utf32_le).refersToNoCharacter);
}

// A character reference to a carriage return is noted wherever it stands, also where
// the library decodes no reference: without one the document holds no carriage
// return. A DOCTYPE or a NUL byte sends the scan through every tag, which must note
// the same.
class CarriageReturns : public ::testing::TestWithParam<FlagCase> {};

TEST_P(CarriageReturns, AreFoundWhereverTheyStand) {
    EXPECT_EQ(scanEachWay(GetParam().bytes, pugi::encoding_utf8).refersToCarriageReturn,
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    References, CarriageReturns,
    ::testing::Values(FlagCase{"Decimal", "<a>x&#13;y</a>", true},
                      FlagCase{"HexInAnAttribute", "<a b='&#xd;'/>", true},
                      FlagCase{"HexUpperDigitLeadingZeros", "<a b=\"x\">&#x000D;</a>", true},
                      FlagCase{"DecimalLeadingZeros", "<a>&#0000013;</a>", true},
                      FlagCase{"AfterAReferenceCutShort", "<a>&#&#13;</a>", true},
                      FlagCase{"InCommentAndCdata", "<a><!-- &#13; --><![CDATA[&#xD;]]></a>", true},
                      FlagCase{"OutsideTheDocumentElement", "<a/>&#13;", true},
                      FlagCase{"InTheDoctype", "<!DOCTYPE a [<!ENTITY e '&#13;'>]><a/>", true},
                      FlagCase{"AfterADoctype", "<!DOCTYPE a><a b='&#xD;'/>", true},
                      FlagCase{"BeforeANulByte", "<a>&#13;</a>\0"s, true},
                      FlagCase{"AtTheEndOfTheFile", "<a>&#13;", true},
                      FlagCase{"AsWritten", "<a b='x\r\ny\r'>\r\n\r</a>\r\n", false},
                      FlagCase{"OtherCharacters", "<a b='&#10;'>&#x9;&#31;&#130;&#x10D;&#113;</a>",
                               false},
                      FlagCase{"UpperCaseX", "<a>&#XD;</a>", false},
                      FlagCase{"NoSemicolon", "<a>&#13 &#xD</a>", false},
                      FlagCase{"CutShortAtTheEnd", "<a>&#13", false},
                      FlagCase{"WrapsRoundToCarriageReturn", "<a>&#4294967309;</a>", false},
                      FlagCase{"AfterANulByte", "<a/>\0&#13;"s, false}),
    CaseName());

TEST(CarriageReturnsUnits, AreFoundInUtf16AndUtf32) {
    for (const bool hex : {false, true}) {
        std::string utf16;
        std::string utf32;
        for (const char c : std::string(hex ? "<a b='&#xD;'/>" : "<a>&#13;</a>")) {
            utf16 += "\0"s + c;
            utf32 += std::string(1, c) + "\0\0\0"s;
        }
        EXPECT_TRUE(scanEachWay(utf16, pugi::encoding_utf16_be).refersToCarriageReturn) << hex;
        EXPECT_TRUE(scanEachWay(utf32, pugi::encoding_utf32_le).refersToCarriageReturn) << hex;
    }
    // A carriage return as a code unit is no reference, nor is "#13;" after a unit
    // with a byte of "&" (U+2600, U+0026xx).
    EXPECT_FALSE(
        scanEachWay("<\0a\0>\0\r\0<\0/\0a\0>\0"s, pugi::encoding_utf16_le).refersToCarriageReturn);
    EXPECT_FALSE(scanEachWay("<\0a\0>\0\0&#\0"
                             "1\0"
                             "3\0;\0<\0/\0a\0>\0"s,
                             pugi::encoding_utf16_le)
                     .refersToCarriageReturn);
    EXPECT_FALSE(scanEachWay("\0\0\0<\0\0\0a\0\0\0>\0\0&\0\0\0\0#\0\0\0"
                             "1\0\0\0"
                             "3\0\0\0;"s,
                             pugi::encoding_utf32_be)
                     .refersToCarriageReturn);
}

// A comment or processing instruction that the load drops may split a text once an
// element has started; before the first one, and where it is no markup, it cannot.
class SplitTexts : public ::testing::TestWithParam<FlagCase> {};

TEST_P(SplitTexts, AreFoundAfterTheFirstElementStarts) {
    EXPECT_EQ(scanEachWay(GetParam().bytes, pugi::encoding_utf8).mayJoinTexts, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, SplitTexts,
    ::testing::Values(
        FlagCase{"CommentInText", "<a><s>KW-1<!-- old: 7 -->05</s></a>", true},
        FlagCase{"InstructionInText", "<a><s>KW-1<?erp field?>05</s></a>", true},
        FlagCase{"DeclarationInText", "<a>x<?xml version='1.0'?>y</a>", true},
        FlagCase{"CommentAfterTheDocumentElement", "<a>x</a><!-- c -->", true},
        FlagCase{"BeforeTheDocumentElement",
                 "<?xml version='1.0'?>\n<!-- a <b> -->\n<![CDATA[<c>]]><?pi <d>?><a>x</a>", false},
        FlagCase{"InAnAttributeValue", "<a b='<!-- x -->'>x</a>", false},
        FlagCase{"InCdata", "<a><![CDATA[x<!-- c -->y]]></a>", false},
        FlagCase{"InAComment", "<!-- <a> <!-- --><a>x</a>", false},
        FlagCase{"InTheDoctype", "<!DOCTYPE a [<!-- c --><?pi?>]><a>x</a>", false},
        FlagCase{"BangInText", "<a>Tak! <!- x -></a>", false},
        FlagCase{"FarIntoTheFile", "<a>" + std::string(40000, 'x') + "<!---->y</a>", true}),
    CaseName());

// The whitespace that the load drops from a text that dropped markup splits, beside
// the text node it belongs to (texts and CDATA sections counted from 0 in document
// order); whitespace in a text without dropped markup, or without anything but
// whitespace, is layout and is not listed.
struct DroppedCase {
    const char* name;
    std::string bytes;
    std::vector<DroppedWhitespace> dropped;
};

class DroppedSpace : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedSpace, IsFoundBesideItsTextNode) {
    EXPECT_EQ(scanEachWay(GetParam().bytes, pugi::encoding_utf8).droppedWhitespace,
              GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DroppedSpace,
    ::testing::Values(
        DroppedCase{"BetweenComments", "<a>x<!--a--> <!--b-->y</a>", {{0, false, " "}}},
        DroppedCase{"PiecesJoined",
                    "<a>p</a><a>x<!--a-->\t<?b?>\r\n<!--c-->\r<!---->y</a>",
                    {{1, false, "\t\n\n"}}},
        DroppedCase{"BeforeTheFirstPartAndAtTheEnd",
                    "<a><b/> <!--a-->x<?c?>\n</a>",
                    {{0, true, " "}, {0, false, "\n"}}},
        DroppedCase{"CdataSectionsAreParts",
                    "<![CDATA[d]]><a><![CDATA[c]]><!--a--> <![CDATA[]]>&#32;<!--b--> </a>",
                    {{1, false, " "}, {3, false, " "}}},
        DroppedCase{"TextBeforeAnElementEnds", "<a>x<!--a--> <b>y</b>z</a>", {{0, false, " "}}},
        DroppedCase{"LayoutAroundComments", "<a>\n <!--a-->\n <b>x</b>\n <?c?>\n</a><!--d--> ", {}},
        DroppedCase{"NoDroppedMarkup", "<a><![CDATA[c]]> <b/> x <![CDATA[d]]></a><!--e-->", {}},
        DroppedCase{
            "InsideMarkup", "<a b='x<!-- --> <!-- -->y'><![CDATA[x<!--a--> <!--b-->y]]></a>", {}}),
    CaseName());

TEST(DroppedSpace, IsFoundInUtf16) {
    std::string utf16;
    for (const char c : std::string("<a>\r\n<i/>x<!--a-->\r\n<!--b-->y</a>")) {
        utf16 += std::string(1, c) + '\0';
    }
    const std::vector<DroppedWhitespace> expected = {{0, false, "\n"}};
    EXPECT_EQ(scanEachWay(utf16, pugi::encoding_utf16_le).droppedWhitespace, expected);
}

// What the library keeps as written holds no reference: comments, CDATA sections,
// processing instructions and the document type declaration. Each case holds
// "&#0;" and "&e;" there, then a whitespace reference where the scan looks again.
struct SkipCase {
    const char* name;
    std::string bytes;
    bool looksAgain;  // the whitespace reference after it is found
};

class Skipped : public ::testing::TestWithParam<SkipCase> {};

TEST_P(Skipped, HoldsNoReference) {
    // One scan answers all three questions: the first two show that the part was skipped, the
    // third that the scan resumed at its end and not later.
    const ByteScan scan = scanEachWay(GetParam().bytes, pugi::encoding_utf8);
    EXPECT_FALSE(scan.hidesContentAfterNul);
    EXPECT_FALSE(scan.refersToEntity);
    EXPECT_EQ(scan.refersToWhitespace, GetParam().looksAgain);
}

void PrintTo(const SkipCase& c, std::ostream* out) {
    *out << c.name;
}

// The parts hold near misses of their own ends, such as `]] ]>`, `-- ->` and `? >`, which must not
// end them early. In the Doctype case `]>` stands inside a quoted value, a comment and an
// instruction, and only the last one closes the declaration. The conditional section holds a
// nested `<![`, so the first `]]>` closes the inner section and the `&#0;` after it is still
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Parts, Skipped,
    ::testing::Values(SkipCase{"Cdata", "<a><![CDATA[&#0; &e; ]] ]>]]>&#32;</a>", true},
                      SkipCase{"Comment", "<a><!-- &#0; &e; - -- ->-->&#32;</a>", true},
                      SkipCase{"ProcessingInstruction", "<a><?pi &#0; &e; ? >?>&#32;</a>", true},
                      SkipCase{"Doctype",
                               "<!DOCTYPE a [<!ENTITY e \"&#0; ]>\"><!-- ]> &#0; --><?pi ]> ?>"
                               "<!ATTLIST a b CDATA '&#0;>'>]><a>&#32;</a>",
                               true},
                      SkipCase{"DoctypeConditionalSection",
                               "<!DOCTYPE a [<![IGNORE[ <![ &#0; ]]> &#0; ]]>]><a>&#32;</a>", true},
                      // Unterminated, they reach the end of the file, as the library reads them.
                      SkipCase{"UnterminatedComment", "<a><!-- &#0; &#32;", false},
                      SkipCase{"UnterminatedCdata", "<a><![CDATA[ &#0; &#32;", false},
                      // Not a comment: the library reads a value that holds markup as text.
                      SkipCase{"MarkupInAnAttributeValue", "<a b='<!--' c=\"&#32;\" d='-->'/>",
                               true}),
    CaseName());

TEST(Skipped, UnitsOfUtf16) {
    std::string bytes;
    for (const char c : std::string("<a><!-- &#0; --><![CDATA[&#0;]]>&#0;</a>")) {
        // Each ASCII character followed by a zero byte is one UTF-16 unit, low byte first.
        bytes += c;
        bytes += '\0';
    }
    // Only the last `&#0;` stands in text; the ones in the comment and the CDATA section do not
    // count.
    EXPECT_TRUE(scanEachWay(bytes, pugi::encoding_utf16_le).hidesContentAfterNul);
    // 18 bytes are nine units, `>&#0;</a>`. Without them the CDATA section stays open at `]]`, and
    // both references that remain lie in skipped parts.
    EXPECT_FALSE(scanEachWay(bytes.substr(0, bytes.size() - 18), pugi::encoding_utf16_le)
                     .hidesContentAfterNul);
}

TEST(Skipped, NulByteEndsTheFileEvenInAComment) {
    // A NUL byte ends the file wherever it stands, unlike a reference, which is ignored in a
    // comment. What follows it here is therefore hidden content.
    EXPECT_TRUE(scanEachWay("<a><!-- \0 --></a>"s, pugi::encoding_utf8).hidesContentAfterNul);
}

class EntityReferences : public ::testing::TestWithParam<FlagCase> {};

TEST_P(EntityReferences, AreFound) {
    EXPECT_EQ(scanEachWay(GetParam().bytes, pugi::encoding_utf8).refersToEntity, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(References, EntityReferences,
                         ::testing::Values(FlagCase{"Predefined",
                                                    "<a b='&quot;&apos;'>&lt;&gt;&amp;</a>", false},
                                           FlagCase{"InText", "<a>caf&eacute;</a>", true},
                                           FlagCase{"InAnAttribute", "<a b='x&shop;'/>", true},
                                           FlagCase{"PartOfASymbol", "<s>&pfx;-002</s>", true},
                                           FlagCase{"NameBeyondAscii", "<s>&\xC5\xBC;</s>", true},
                                           FlagCase{"NoSemicolon", "<a>&eacute &amp</a>", false},
                                           FlagCase{"NoName", "<a>&; & ;</a>", false},
                                           FlagCase{"PredefinedInOtherCase", "<a>&LT;</a>", true},
                                           FlagCase{"OutsideTheDocumentElement",
                                                    "<!DOCTYPE a []><a>x</a>&eacute;", false}),
                         CaseName());

TEST(Doctype, IsFoundWithItsEnd) {
    // Both the quoted value and the comment hold a `>` that must not be taken for the end.
    const std::string head = "<!DOCTYPE a [<!ENTITY e '>'><!-- > -->]>";
    const ByteScan scan = scanEachWay(" " + head + "\n<a/>", pugi::encoding_utf8);
    EXPECT_EQ(scan.doctypeBegin, 1u);
    // The end is the offset just past the closing `>`; the 1 is the space put before the
    // declaration.
    EXPECT_EQ(scan.doctypeEnd, 1 + head.size());
    EXPECT_EQ(scan.firstMarkup, 1u);
    EXPECT_EQ(scanEachWay("<a/>", pugi::encoding_utf8).doctypeBegin, ByteScan::none);
}

// Where nothing in a file starts what the scan reports, it does not follow the tags;
// where something does, wherever it stands, the tags are followed after all. Both
// must give what following the tags gives.
struct PlaceCase {
    const char* name;
    std::string bytes;
    // Offsets count bytes from the start of the file; `none` means that there is no such place.
    std::size_t firstMarkup;
    std::size_t doctypeBegin;
    std::size_t laterDeclaration;
    bool hides;
    bool whitespace;
    bool entity;
};

class Places : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Places, AreTheSameWhetherOrNotTheTagsAreFollowed) {
    const PlaceCase& c = GetParam();
    const ByteScan scan = scanEachWay(c.bytes, pugi::encoding_utf8);
    EXPECT_EQ(scan.firstMarkup, c.firstMarkup);
    EXPECT_EQ(scan.doctypeBegin, c.doctypeBegin);
    EXPECT_EQ(scan.laterDeclaration, c.laterDeclaration);
    EXPECT_EQ(scan.hidesContentAfterNul, c.hides);
    EXPECT_EQ(scan.refersToWhitespace, c.whitespace);
    EXPECT_EQ(scan.refersToEntity, c.entity);
}

constexpr std::size_t none = ByteScan::none;

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

// Text before the first tag moves firstMarkup: `&amp; x` and its line feed are 8 bytes, so the tag
// stands at 8. An XML declaration at the very start is not a later one, whereas the one after
// `<a/>` is reported at 4. The keyword DOCTYPE counts only in upper case, after `<!` and outside
// comments and CDATA sections.
INSTANTIATE_TEST_SUITE_P(
    Cases, Places,
    ::testing::Values(
        PlaceCase{"Harmless", "<?xml version='1.0'?><a b='&quot;'>&amp;&#233;<![CDATA[!?]]></a>", 0,
                  none, none, false, false, false},
        PlaceCase{"TextFirst", "&amp; x\n<a/>", 8, none, none, false, false, false},
        PlaceCase{"NoMarkup", "&lt; no tag", none, none, none, false, false, false},
        PlaceCase{"Empty", "", none, none, none, false, false, false},
        PlaceCase{"NulByteThenContent", "<a/>\0x"s, 0, none, none, true, false, false},
        PlaceCase{"ReferencesInComment", "<!-- &#0; &#32; &e; --><a/>", 0, none, none, false, false,
                  false},
        PlaceCase{"WhitespaceAfterComment", "<!-- --><a>&#32;</a>", 0, none, none, false, true,
                  false},
        PlaceCase{"EntityInAttribute", "<a b='&e;'/>", 0, none, none, false, false, true},
        PlaceCase{"DoctypeInCdata", "<a><![CDATA[<!DOCTYPE a>]]></a>", 0, none, none, false, false,
                  false},
        PlaceCase{"DoctypeAfterText", "x<!DOCTYPE a><a/>", 1, 1, none, false, false, false},
        PlaceCase{"LaterDeclaration", "<a/><?xml version='1.0'?>", 0, none, 4, false, false, false},
        PlaceCase{"OtherInstruction", "<a><?pi x?></a>", 0, none, none, false, false, false},
        PlaceCase{"DeclarationInCdata", "<a><![CDATA[<?xml ?>]]></a>", 0, none, none, false, false,
                  false},
        PlaceCase{"DoctypeFirst", "<!DOCTYPE a><a/>", 0, 0, none, false, false, false},
        PlaceCase{"DoctypeInComment", "<a><!-- <!DOCTYPE b> --></a>", 0, none, none, false, false,
                  false},
        PlaceCase{"DoctypeInLowerCase", "<!doctype a><a/>", 0, none, none, false, false, false},
        PlaceCase{"DoctypeAsText", "<a>!DOCTYPE YY</a>", 0, none, none, false, false, false},
        PlaceCase{"LettersOfDoctypeFirst", "Y<a>Y</a>", 1, none, none, false, false, false},
        PlaceCase{"AmpersandAtTheEnd", "<a>&", 0, none, none, false, false, false},
        PlaceCase{"PunctuationInText", "<a>Czy? Tak! Cena & rabat</a>", 0, none, none, false, false,
                  false}),
    CaseName());

// Each snippet at every place of a few steps of the widest search, within an element
// and before the document element. A NUL after the end is padding to the library, and
// it sends the scan through every tag, so the two must find the same.
TEST(Places, AreTheSameAtEveryOffset) {
    const std::string inElement[] = {"&#0;",
                                     "&#32;",
                                     "&#x9;",
                                     "&e;",
                                     "&amp;",
                                     "& x",
                                     "<!DOCTYPE b>",
                                     "<?pi x?>",
                                     "<?xml version='1.0'?>",
                                     "Y",
                                     "<![CDATA[ <!DOCTYPE b> &#0; ? ]]>",
                                     "<!-- <?pi?> -->",
                                     "x<!-- c -->y",
                                     "&#xD800;",
                                     "&#4294967361;",
                                     "<b c='&#10;'/>",
                                     "&#13;",
                                     "<!-- &#xD; -->"};
    const std::string beforeElement[] = {
        "<!DOCTYPE a>", "<?xml version='1.0'?>", "<?pi?>", "&#0;", "Y", "<!-- c -->", "&#13;"};
    for (std::size_t pad = 0; pad < 300; ++pad) {
        for (const std::string& snippet : inElement) {
            const std::string bytes = "<a>" + std::string(pad, 'x') + snippet + "</a>";
            ASSERT_EQ(scanEachWay(bytes, pugi::encoding_utf8),
                      scanEachWay(bytes + '\0', pugi::encoding_utf8))
                << bytes;
        }
        for (const std::string& snippet : beforeElement) {
            const std::string bytes = std::string(pad, '\n') + snippet + "<a>x</a>";
            ASSERT_EQ(scanEachWay(bytes, pugi::encoding_utf8),
                      scanEachWay(bytes + '\0', pugi::encoding_utf8))
                << bytes;
        }
    }
}

// The quick pass reads a file in windows of some thousand bytes, from the last to the
// first. Each snippet split at every place across a few of their possible borders, and
// at the end of the file: what the bytes on either side say must be found alike.
TEST(Places, AreTheSameAcrossTheQuickPassWindows) {
    const std::string snippets[] = {"<!-- c -->", "<!DOCTYPE b>", "<?pi x?>", "&#13;",   "&#0;",
                                    "&#x20;",     "&e;",          "&amp;",    "&#xD800;"};
    for (std::size_t border = 4096; border <= 32768; border *= 2) {
        for (const std::string& snippet : snippets) {
            for (std::size_t split = 0; split <= snippet.size(); ++split) {
                const std::string bytes =
                    "<a>" + std::string(border - 3 - split, 'x') + snippet + "</a>";
                ASSERT_EQ(scanEachWay(bytes, pugi::encoding_utf8),
                          scanEachWay(bytes + '\0', pugi::encoding_utf8))
                    << snippet << " split at " << split << " of " << border;
                const std::string atTheEnd = bytes.substr(0, border + snippet.size() - split);
                ASSERT_EQ(scanEachWay(atTheEnd, pugi::encoding_utf8),
                          scanEachWay(atTheEnd + '\0', pugi::encoding_utf8))
                    << snippet << " ending the file at " << atTheEnd.size();
            }
        }
    }
}

// The four encodings of code units wider than a byte.
constexpr pugi::xml_encoding wideEncodings[] = {pugi::encoding_utf16_le, pugi::encoding_utf16_be,
                                                pugi::encoding_utf32_le, pugi::encoding_utf32_be};

// `text` in the code units of `encoding`. Written as it stands, a surrogate makes a
// lone unit, and in UTF-16 a value past U+10FFFF gives its low 16 bits.
std::string inUnits(const std::u32string& text, pugi::xml_encoding encoding) {
    const std::size_t width = codeUnitSize(encoding);
    std::vector<std::uint32_t> units;
    for (const char32_t c : text) {
        const auto value = static_cast<std::uint32_t>(c);
        if (width == 2 && value > 0xFFFF && value <= 0x10FFFF) {
            units.push_back(0xD800 + ((value - 0x10000) >> 10));
            units.push_back(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            units.push_back(width == 2 ? value & 0xFFFF : value);
        }
    }
    std::string bytes;
    for (const std::uint32_t unit : units) {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (codeUnitsBigEndian(encoding) ? width - 1 - i : i);
            bytes += static_cast<char>(unit >> shift & 0xFF);
        }
    }
    return bytes;
}

// What a scan found, by name, for a table to say it in one string.
std::string flagsOf(const ByteScan& scan) {
    std::string flags;
    const std::pair<bool, const char*> named[] = {
        {scan.hidesContentAfterNul, "nul"},
        {scan.refersToWhitespace, "whitespace"},
        {scan.refersToEntity, "entity"},
        {scan.refersToNoCharacter, "nocharacter"},
        {scan.refersToCarriageReturn, "cr"},
        {scan.mayJoinTexts, "joins"},
        {scan.doctypeBegin != ByteScan::none, "doctype"},
        {scan.laterDeclaration != ByteScan::none, "declaration"}};
    for (const auto& [set, name] : named) {
        flags += set ? std::string(flags.empty() ? "" : " ") + name : "";
    }
    return flags;
}

struct UnitCase {
    const char* name;
    std::u32string text;
    std::string flags;
};

void PrintTo(const UnitCase& c, std::ostream* out) {
    *out << c.name;
}

class WideUnits : public ::testing::TestWithParam<UnitCase> {};

// Each document in UTF-16 and UTF-32 of both byte orders, after every number of
// line feeds up to a few blocks of the quick pass's search, then with a byte or two
// more that make no whole unit: the quick pass, the scan of fixed units and the one
// that decodes every unit on its own find the same, and what the table says. An ASCII
// document has its units where UTF-8 has its bytes, and gives the same scan there.
TEST_P(WideUnits, AreScannedAlikeEveryWay) {
    const UnitCase& c = GetParam();
    const bool ascii =
        std::all_of(c.text.begin(), c.text.end(), [](char32_t u) { return u < 0x80; });
    for (const pugi::xml_encoding encoding : wideEncodings) {
        for (std::size_t pad = 0; pad < 80; ++pad) {
            const std::u32string text = std::u32string(pad, U'\n') + c.text;
            const std::string bytes = inUnits(text, encoding);
            const ByteScan scan = scanEachWay(bytes, encoding);
            ASSERT_EQ(flagsOf(scan), c.flags) << encoding << " after " << pad;
            for (const std::string& tail : {"<"s, "&\0\0"s}) {
                const std::string odd = bytes + tail.substr(0, codeUnitSize(encoding) - 1);
                ASSERT_EQ(scanEachWay(odd, encoding), scan) << encoding << " after " << pad;
            }
            if (ascii) {
                ASSERT_EQ(scan,
                          scanEachWay(std::string(text.begin(), text.end()), pugi::encoding_utf8))
                    << encoding << " after " << pad;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, WideUnits,
    ::testing::Values(
        UnitCase{"Plain",
                 U"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<!-- c -->\n"
                 U"<a b='&amp;&#x17C;'>x &lt; y \u017C\U0001F600 Tak! Czy?</a>",
                 ""},
        UnitCase{"CarriageReturn", U"<a>x&#13;</a><b c='&#xD;'/>", "cr"},
        UnitCase{"CarriageReturnInAComment", U"<a><!-- &#13; --></a>", "cr joins"},
        UnitCase{"Whitespace", U"<a b='&#x20;'>&#9;</a>", "whitespace"},
        UnitCase{"Surrogate", U"<a>&#xD800;</a>", "nocharacter"},
        UnitCase{"PastTheLastCharacter", U"<a>&#1114112;</a>", "nocharacter"},
        UnitCase{"WrapsRound", U"<a>&#4294967361;</a>", "nocharacter"},
        UnitCase{"NulReference", U"<a>&#0;</a>", "nul"},
        UnitCase{"Entity", U"<a>caf&eacute;</a>", "entity"},
        UnitCase{"CommentSplitsAText", U"<a>x<!--a--> <!--b-->y</a>", "joins"},
        UnitCase{"Instruction", U"<a><?pi x?></a>", "joins"},
        UnitCase{"LaterDeclaration", U"<a/><?xml version='1.0'?>", "joins declaration"},
        UnitCase{"Doctype", U"<!DOCTYPE a [<!ENTITY e '&#13;'><!-- > -->]><a>&e;</a>",
                 "entity cr doctype"},
        UnitCase{"Cdata", U"<a><![CDATA[&#0; &e; <!-- --> <?pi?>]]></a>", ""},
        UnitCase{"NulUnit", U"<a>x"s + U'\0' + U"y</a>", "nul"},
        UnitCase{"NulPadding", U"<a>&#13;</a>\n"s + U'\0' + U'\0' + U" ", "cr"},
        // Units whose low or high byte is that of a stop or of "<", and a lone
        // surrogate: none is markup.
        UnitCase{"StopBytesInOtherUnits",
                 U"<a>\u263C\u2600\u2126\u213F\u3F00\u0100\U00010026\u2621</a>", ""},
        UnitCase{"LoneSurrogate", U"<a>x"s + static_cast<char32_t>(0xDC00) + U"&#32;</a>",
                 "whitespace"},
        // In UTF-32 a unit past U+10FFFF; in UTF-16 its low half, "&".
        UnitCase{"PastTheLastUnit", U"<a>"s + static_cast<char32_t>(0x2600026) + U"</a>", ""}),
    CaseName());

// Each snippet split at every place across the quick pass's first window border (the
// same bytes as in UTF-8, so half or a quarter as many units), and at the end of the
// file, in every wide encoding: the scan that follows every tag must find the same.
TEST(WideUnits, AreScannedAlikeAcrossTheQuickPassWindows) {
    const std::u32string snippets[] = {U"<!-- c -->", U"<!DOCTYPE b>", U"<?pi x?>", U"&#13;",
                                       U"&#0;",       U"&#x20;",       U"&e;",      U"&amp;"};
    for (const pugi::xml_encoding encoding : wideEncodings) {
        const std::size_t border = 16384 / codeUnitSize(encoding);
        for (const std::u32string& snippet : snippets) {
            for (std::size_t split = 0; split <= snippet.size(); ++split) {
                const std::u32string text =
                    U"<a>" + std::u32string(border - 3 - split, U'x') + snippet + U"</a>";
                scanEachWay(inUnits(text, encoding), encoding);
                scanEachWay(inUnits(text.substr(0, border + snippet.size() - split), encoding),
                            encoding);
            }
        }
    }
}

}  // namespace

/*
 * Checks what becomes of the XML declaration of a stock file: which text is kept from it, whether
 * an encoding it names would go missing, whether that name is an ISO-2022 one, and as what
 * encoding the file is loaded. The first two checks are parameterised suites fed from case tables,
 * the other two loop over local arrays. The check for loss builds on the one for keeping: it is
 * handed the declaration kept and a byte scan of the same bytes, so a change in what is kept can
 * shift its results as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "byteScan.h"
#include "caseName.h"
#include "declaration.h"

namespace {

using namespace std::string_literals;

// The table below fills the fields by position, so their order matters. The bytes are a
// std::string because a UTF-16 file holds zero bytes, and only a literal with the s suffix carries
// them; a plain one would end at the first zero and leave just "<".
struct DeclarationCase {
    const char* name;
    std::string bytes;
    const char* kept;  // the declaration as the library writes it, or null
};

class Declaration : public ::testing::TestWithParam<DeclarationCase> {};

// A null expectation stands for an empty result, which means that nothing is kept. Comparing the
// text also pins down its form: single quotes come back as double ones, and a run of 5000 spaces
// comes back as one.
TEST_P(Declaration, IsKeptOnlyForOtherEightBitEncodings) {
    EXPECT_EQ(declarationToKeep(GetParam().bytes),
              GetParam().kept == nullptr ? "" : GetParam().kept);
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct.
// Without it a failure would show the raw bytes of the object.
void PrintTo(const DeclarationCase& c, std::ostream* out) {
    *out << c.name;
}

// Stray text before the declaration does not stop it from being kept, but a comment or a byte
// order mark does. Latin-1 and UTF-16 give nothing because the library converts such files itself.
// In ReadAsLatin1OnceWrittenAgain the reference &#105; is the letter i, so the name becomes latin1
// only once it is parsed.
INSTANTIATE_TEST_SUITE_P(
    Heads, Declaration,
    ::testing::Values(
        DeclarationCase{"Windows1250",
                        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<products/>",
                        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"},
        // The whole of it is looked at, whatever its length.
        DeclarationCase{
            "Long",
            "<?xml version=\"1.0\"" + std::string(5000, ' ') + "encoding=\"ISO-8859-2\"?><p/>",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>"},
        DeclarationCase{"StandaloneAndSingleQuotes",
                        "<?xml version='1.0' encoding='ISO-8859-2' standalone='yes' ?><p/>",
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-2\" standalone=\"yes\"?>"},
        DeclarationCase{"Utf8Named", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p/>", nullptr},
        DeclarationCase{"Utf8NamedLowerCase", "<?xml version=\"1.0\" encoding=\"utf-8\"?><p/>",
                        nullptr},
        // The registry's other name of UTF-8.
        DeclarationCase{"Utf8ByItsAlias", "<?xml version=\"1.0\" encoding=\"CSutf8\"?><p/>",
                        nullptr},
        DeclarationCase{"NoEncodingNamed", "<?xml version=\"1.0\"?><p/>", nullptr},
        DeclarationCase{"NoDeclaration", "<products/>", nullptr},
        DeclarationCase{"ConvertedFromLatin1", "<?xml version=\"1.0\" encoding=\"latin1\"?><p/>",
                        nullptr},
        DeclarationCase{"ConvertedFromIso88591UpperCase",
                        "<?xml version='1.0' encoding='ISO-8859-1'?><p/>", nullptr},
        DeclarationCase{"ConvertedFromUtf16",
                        "<\0?\0x\0m\0l\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0x\0'\0?\0>\0"s, nullptr},
        DeclarationCase{"AfterByteOrderMark",
                        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1250\"?><p/>",
                        nullptr},
        // Stray text before it is dropped, and the library takes the file byte for byte.
        DeclarationCase{"AfterSpace", " <?xml version=\"1.0\" encoding=\"windows-1250\"?><p/>",
                        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"},
        DeclarationCase{"AfterAStrayLine",
                        "stray \xE6\r\n<?xml version=\"1.0\" encoding=\"windows-1250\"?><p/>",
                        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"},
        DeclarationCase{"AfterByteOrderMarkAndSpace",
                        "\xEF\xBB\xBF\n<?xml version=\"1.0\" encoding=\"windows-1250\"?><p/>",
                        nullptr},
        DeclarationCase{"AfterOtherMarkup",
                        "<!-- c --><?xml version=\"1.0\" encoding=\"windows-1250\"?><p/>", nullptr},
        DeclarationCase{"ProcessingInstructionXmlFoo", "<?xmlfoo encoding=\"windows-1250\"?><p/>",
                        nullptr},
        DeclarationCase{"Unterminated", "<?xml version=\"1.0\" encoding=\"windows-1250\"", nullptr},
        // Written back as encoding="latin1", which the next run would convert from.
        DeclarationCase{"ReadAsLatin1OnceWrittenAgain",
                        "<?xml version=\"1.0\" encoding=\"lat&#105;n1\"?><p/>", nullptr},
        DeclarationCase{"Malformed", "<?xml version=1.0 encoding=windows-1250?><p/>", nullptr}),
    CaseName());

struct LostCase {
    const char* name;
    std::string bytes;
    bool lost;
};

class LostDeclaration : public ::testing::TestWithParam<LostCase> {};

// The kept declaration is worked out from the very bytes that are scanned, since the answer
// depends on both. The scan is told UTF-8 because the cases are all text of one-byte units.
TEST_P(LostDeclaration, IsFoundWhereverItStands) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(losesDeclaredEncoding(bytes, declarationToKeep(bytes),
                                    scanStockBytes(bytes, pugi::encoding_utf8)),
              GetParam().lost);
}

void PrintTo(const LostCase& c, std::ostream* out) {
    *out << c.name;
}

// In SecondDeclaration the first declaration names no encoding, so nothing is kept, and the
// ISO-8859-2 of the second counts as lost. The same text inside a comment is no declaration, and
// xml-stylesheet is another target, so neither counts.
INSTANTIATE_TEST_SUITE_P(
    Files, LostDeclaration,
    ::testing::Values(
        LostCase{"KeptAtStart", "<?xml version='1.0' encoding='windows-1250'?><p/>", false},
        LostCase{"KeptAfterStrayText", "x\n<?xml version='1.0' encoding='windows-1250'?><p/>",
                 false},
        LostCase{"NoEncoding", "\n<?xml version='1.0'?><p/>", false},
        LostCase{"Utf8AfterStrayText", "\n<?xml version='1.0' encoding='UTF-8'?><p/>", false},
        LostCase{"Utf8AliasAfterStrayText", "\n<?xml version='1.0' encoding='csUTF8'?><p/>", false},
        // At the start it would make the next run convert the bytes from Latin-1.
        LostCase{"Latin1AfterStrayText", "\n<?xml version='1.0' encoding='latin1'?><p/>", true},
        LostCase{"AfterAComment", "<!--c--><?xml version='1.0' encoding='windows-1250'?><p/>",
                 true},
        LostCase{"SecondDeclaration",
                 "<?xml version='1.0'?>\n<?xml version='1.0' encoding='ISO-8859-2'?><p/>", true},
        LostCase{"InsideAnElement", "<p><?xml version='1.0' encoding='ISO-8859-2'?></p>", true},
        LostCase{"InsideAComment", "<p><!-- <?xml version='1.0' encoding='x'?> --></p>", false},
        LostCase{"OtherTarget", "<p/><?xml-stylesheet encoding='ISO-8859-2'?>", false},
        // Its parsed form would write UTF-8 or raw bytes into the declaration of a
        // file of another set.
        LostCase{"ReferenceInAValue", "<?xml version='1.&#8594;0' encoding='windows-1255'?><p/>",
                 true},
        LostCase{"RawBytesInAName", "<?xml ve\xB4rsion='1.0' encoding='windows-1250'?><p/>", true}),
    CaseName());

struct EscapeCase {
    const char* encoding;
    bool escapes;
};

// Letter case does not matter, but the spelling does: "iso-2022" counts even with nothing after
// it, and so do the "csISO2022" aliases, while "iso2022jp" lacks the hyphen and "cs-ISO2022JP" has
// one too many.
TEST(EscapeSequenceEncoding, EveryNameOfTheIso2022Sets) {
    const EscapeCase cases[] = {
        {"iso-2022-jp", true},     {"ISO-2022-JP-2", true}, {"ISO-2022-KR", true},
        {"ISO-2022-CN-EXT", true}, {"iso-2022-jp-3", true}, {"csISO2022JP", true},
        {"CSISO2022JP2", true},    {"csISO2022KR", true},   {"csiso2022cn", true},
        {"csISO2022CNEXT", true},  {"windows-1250", false}, {"Shift_JIS", false},
        {"ISO-8859-2", false},     {"csISOLatin2", false},  {"iso-2022", true},
        {"iso2022jp", false},      {"cs-ISO2022JP", false}, {"", false},
    };
    for (const EscapeCase& escapeCase : cases) {
        // The function takes a whole declaration, not a bare name. The s suffix makes the first
        // piece a std::string, as two character pointers cannot be added.
        const std::string declaration =
            "<?xml version=\"1.0\" encoding=\""s + escapeCase.encoding + "\"?>";
        EXPECT_EQ(namesEscapeSequenceEncoding(declaration), escapeCase.escapes)
            << escapeCase.encoding;
    }
}

// A Latin-1 declaration after stray text has the file loaded as Latin-1, as it would
// be at the start (where the library's own detection already does); nothing else
// changes how a file is loaded.
TEST(LoadingEncoding, IsLatin1ForALatin1DeclarationAfterStrayText) {
    // The automatic setting leaves detection to the library. ISO-8859-15 begins with the full name
    // ISO-8859-1, so it guards against matching a prefix. The last case needs its s suffix:
    // without it the bytes would end after the line feed, and the test would pass without ever
    // seeing the declaration behind the zero byte.
    const struct {
        std::string bytes;
        pugi::xml_encoding encoding;
    } cases[] = {
        {"\r\n<?xml version='1.0' encoding='ISO-8859-1'?><p>\xE9</p>", pugi::encoding_latin1},
        {"  \t<?xml version=\"1.0\" encoding=\"latin1\"?><p/>", pugi::encoding_latin1},
        {"stray line\n<?xml version='1.0' encoding='iso-8859-1'?><p/>", pugi::encoding_latin1},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><p/>", pugi::encoding_auto},
        {"\n<?xml version='1.0' encoding='windows-1250'?><p/>", pugi::encoding_auto},
        {"\n<?xml version='1.0' encoding='ISO-8859-15'?><p/>", pugi::encoding_auto},
        {"\n<?xml version='1.0'?><p/>", pugi::encoding_auto},
        {"\xEF\xBB\xBF\n<?xml version='1.0' encoding='ISO-8859-1'?><p/>", pugi::encoding_auto},
        {"\n<!-- c --><?xml version='1.0' encoding='ISO-8859-1'?><p/>", pugi::encoding_auto},
        {"\n<?xml version='1.0' encoding='ISO-8859-1'", pugi::encoding_auto},
        {"\n\0<?xml version='1.0' encoding='ISO-8859-1'?><p/>"s, pugi::encoding_auto},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadingEncoding(c.bytes), c.encoding) << c.bytes;
    }
}

}  // namespace

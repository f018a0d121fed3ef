#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "caseName.h"
#include "rewriteRefusal.h"
#include "stockFolder.h"

using namespace std::string_literals;

namespace {

// A stock file with one product of the given symbol, after `head`.
std::string stockWith(const std::string& head, const std::string& symbol) {
    return head + "<products><product_list><p><symbol>" + symbol +
           "</symbol></p></product_list></products>";
}

const std::string entities = "<!DOCTYPE products [<!ENTITY e \"x\">]>";

struct RefusalCase {
    const char* name;
    std::string bytes;
    bool refused;
};

class RewriteRefusal : public StockFolderTest, public ::testing::WithParamInterface<RefusalCase> {};

// Every file here loads; the rewrite of some would change what they say: lose what
// a NUL hides, write a declared entity's reference as text, write 8-bit bytes under
// a declaration that says UTF-8, or write escape bytes as references.
TEST_P(RewriteRefusal, RefusesOnlyARewriteThatWouldChangeWhatTheFileSays) {
    writeStock(GetParam().bytes);
    pugi::xml_document doc;
    const StockLoad load = loadStockFile(doc, LoadFor::rewriting);
    ASSERT_TRUE(load.result);
    EXPECT_EQ(refusesRewrite(load), GetParam().refused);
    EXPECT_EQ(output.str(), "");
}

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RewriteRefusal,
    ::testing::Values(
        RefusalCase{"Plain", stockWith("", "A1"), false},
        // The library ends the document at a NUL byte.
        RefusalCase{"NulByteBeforeMoreContent", stockWith("", "A1") + "\0<products/>"s, true},
        RefusalCase{"NulBytesAsTrailingPadding", stockWith("", "A1") + "\n\0\0"s, false},
        RefusalCase{"NulReferenceInText", stockWith("", "A&#0;B"), true},
        RefusalCase{"NulReferenceInAValue",
                    "<products><product_list><p a=\"&#x0;b\"><symbol>A1</symbol></p>"
                    "</product_list></products>",
                    true},
        RefusalCase{"DeclaredEntity", stockWith(entities, "A&e;"), true},
        RefusalCase{"EntityDeclaredButNotUsed", stockWith(entities, "A1"), false},
        RefusalCase{"PredefinedEntitiesUnderADoctype", stockWith(entities, "&lt;&amp;&#65;"),
                    false},
        RefusalCase{"UnknownNameWithoutADoctype", stockWith("", "caf&eacute;"), false},
        RefusalCase{"EightBitDeclarationAtTheStart",
                    stockWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>", "\xA3W"), false},
        RefusalCase{
            "EightBitDeclarationAfterAComment",
            stockWith("<!-- c --><?xml version=\"1.0\" encoding=\"windows-1250\"?>", "\xA3W"),
            true},
        RefusalCase{"EscapeSequenceSet",
                    stockWith("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>", "A1"), true},
        RefusalCase{"EscapeSequenceSetInLowerCase",
                    stockWith("<?xml version=\"1.0\" encoding=\"iso-2022-kr\"?>", "A1"), true},
        RefusalCase{"MultibyteSetWithoutEscapes",
                    stockWith("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", "\x83\x41"),
                    false}),
    CaseName());

}  // namespace

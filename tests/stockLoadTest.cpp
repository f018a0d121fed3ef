#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "caseName.h"
#include "messages.h"
#include "stockFolder.h"
#include "stockLoad.h"

using namespace std::string_literals;

namespace {

// `ascii` in UTF-16 little-endian.
std::string utf16(const std::string& ascii) {
    std::string units;
    for (const char c : ascii) {
        units += c;
        units += '\0';
    }
    return units;
}

constexpr LoadFor bothPurposes[] = {LoadFor::readingSymbols, LoadFor::rewriting};

// The symbols of the stock file's products, as a load for `purpose` reads them.
std::vector<std::string> symbolsRead(LoadFor purpose) {
    pugi::xml_document doc;
    const StockLoad load = loadStockFile(doc, purpose);
    std::vector<std::string> symbols;
    std::string unescaped;
    for (pugi::xml_node product = productList(doc).first_child(); product;
         product = product.next_sibling()) {
        symbols.emplace_back(symbolOf(product, load, unescaped));
    }
    return symbols;
}

class LoadStockFile : public StockFolderTest {};

// A product's symbol is the text of its first child named "symbol", wherever that
// child stands and whatever comes before it.
TEST_F(LoadStockFile, SymbolIsTheFirstChildNamedSymbolWhereverItStands) {
    writeStock(
        "<products><product_list>"
        "<p><symbol>A1</symbol><name>n</name></p>"
        "<p><name>n</name><symbol>B2</symbol></p>"
        "<p><symbols>x</symbols><symbo>y</symbo><Symbol>z</Symbol><symbol>C3</symbol></p>"
        "<p>text<![CDATA[raw]]><symbol>D4</symbol></p>"
        "<p><symbol>E5</symbol><symbol>E6</symbol></p>"
        "<p><symbol/></p>"
        "<p><name>n</name></p>"
        "<p/>"
        "</product_list></products>");
    for (const LoadFor purpose : bothPurposes) {
        EXPECT_EQ(symbolsRead(purpose),
                  (std::vector<std::string>{"A1", "B2", "C3", "D4", "E5", "", "", ""}));
    }
}

// In a file whose 8-bit declaration is kept, a symbol is the file's own bytes, one
// after the other read through the same buffer; a reference gives its character's
// UTF-8. In UTF-8 the text comes as the library holds it.
TEST_F(LoadStockFile, SymbolOfAnEightBitFileIsTheFilesOwnBytes) {
    const std::string products =
        "<products><product_list>"
        "<p><symbol>\xA3W-1</symbol></p><p><symbol>&#321;W-2</symbol></p>"
        "<p><symbol><![CDATA[\xB3\xF3]]></symbol></p><p><symbol>KUB</symbol></p>"
        "</product_list></products>";
    writeStock("<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + products);
    for (const LoadFor purpose : bothPurposes) {
        EXPECT_EQ(symbolsRead(purpose),
                  (std::vector<std::string>{"\xA3W-1", "\xC5\x81W-2", "\xB3\xF3", "KUB"}));
    }
    writeStock("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + products);
    EXPECT_EQ(symbolsRead(LoadFor::rewriting),
              (std::vector<std::string>{"\xA3W-1", "\xC5\x81W-2", "\xB3\xF3", "KUB"}));
    EXPECT_EQ(output.str(), "");
}

// Only a rewrite needs to know what the bytes hold beyond the document: the DOCTYPE
// it writes back and what it would lose. Both loads keep an 8-bit declaration.
TEST_F(LoadStockFile, OnlyTheLoadForARewriteScansTheBytes) {
    const std::string doctype = "<!DOCTYPE products [<!ENTITY e \"x\">]>";
    writeStock("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n" + doctype +
               "<products><product_list><p><symbol>\xA3&e;</symbol></p></product_list></products>");
    pugi::xml_document reading;
    const StockLoad forSymbols = loadStockFile(reading, LoadFor::readingSymbols);
    pugi::xml_document rewriting;
    const StockLoad forRewrite = loadStockFile(rewriting, LoadFor::rewriting);
    for (const StockLoad* load : {&forSymbols, &forRewrite}) {
        EXPECT_TRUE(load->result);
        EXPECT_TRUE(load->escapedBytes);
        EXPECT_EQ(load->declaration, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
        EXPECT_FALSE(load->losesDeclaration);
    }
    EXPECT_EQ(forSymbols.doctype, "");
    EXPECT_EQ(forSymbols.scan.doctypeBegin, ByteScan::none);
    EXPECT_FALSE(forSymbols.scan.refersToEntity);
    EXPECT_EQ(forRewrite.doctype, doctype);
    EXPECT_NE(forRewrite.scan.doctypeBegin, ByteScan::none);
    EXPECT_TRUE(forRewrite.scan.refersToEntity);
    EXPECT_EQ(output.str(), "");
}

struct LoadCase {
    const char* name;
    std::string bytes;
    bool loads;
};

class Loads : public StockFolderTest, public ::testing::WithParamInterface<LoadCase> {};

// A file that is not well-formed, that the conversion to UTF-8 would change, or that
// holds no /products/product_list fails to load for both purposes, each time with
// the message; a stock file loads without a word.
TEST_P(Loads, FailWithTheMessageWhereThereIsNoStockFileToTrim) {
    writeStock(GetParam().bytes);
    for (const LoadFor purpose : bothPurposes) {
        output.str("");
        pugi::xml_document doc;
        const StockLoad load = loadStockFile(doc, purpose);
        EXPECT_EQ(static_cast<bool>(load.result), GetParam().loads);
        EXPECT_EQ(output.str(), GetParam().loads ? "" : readFailedMessage + "\n"s);
    }
}

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, Loads,
    ::testing::Values(
        LoadCase{"Products",
                 "<products><product_list><p><symbol>A1</symbol></p></product_list></products>",
                 true},
        LoadCase{"EmptyProductList", "<products><product_list/></products>", true},
        LoadCase{"Utf16", "\xFF\xFE" + utf16("<products><product_list/></products>"), true},
        LoadCase{"Empty", "", false},
        LoadCase{"NotWellFormed", "<products><product_list><p><symbol>A1</p>", false},
        LoadCase{"NoProductList", "<products><list/></products>", false},
        LoadCase{"ProductListInAnotherElement", "<shop><product_list/></shop>", false},
        LoadCase{"ProductListDeeper", "<products><x><product_list/></x></products>", false},
        LoadCase{"JsonWithATag", "{\"note\": \"<b>bold</b>\"}", false},
        LoadCase{"Utf16LoneSurrogate",
                 "\xFF\xFE" + utf16("<products><product_list>") + "\x00\xD8"s +
                     utf16("</product_list></products>"),
                 false}),
    CaseName());

}  // namespace

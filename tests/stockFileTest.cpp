#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stockFile.h"
#include "stockFolder.h"

namespace {

class StockFile : public StockFolderTest {};

// In an 8-bit file a symbol is the file's own bytes, and one that a reference gave
// is that character's UTF-8; both operations must read symbols alike, or the
// removal would miss what the selection chose.
TEST_F(StockFile, BothOperationsReadTheFileBytesOfAnEightBitSymbol) {
    writeStock(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
        "<products><product_list>"
        "<p><symbol>\xA3W-1</symbol></p>"
        "<p><symbol>&#321;W-2</symbol></p>"
        "<p><symbol>KUB</symbol></p>"
        "</product_list></products>");
    IDList allIDs;
    readAllIDs(allIDs);
    EXPECT_EQ(allIDs, (IDList{"\xA3W-1", "\xC5\x81W-2", "KUB"}));

    removeUnneededProducts(allIDs, {true, true, false});
    EXPECT_EQ(readStock(),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
              "<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>KUB</symbol>\n\t\t</p>\n"
              "\t</product_list>\n</products>\n");
    EXPECT_EQ(output.str(), "");
}

// The removal compares each product with the symbol the first load read at its
// place; a file that changed in between must still lose exactly the products whose
// symbols were marked, wherever they now stand, and keep every other one: all of
// them when none was marked.
TEST_F(StockFile, RemovesTheMarkedSymbolsWhereverTheFileNowHasThem) {
    const auto stockOf = [](const std::vector<std::string>& symbols) {
        std::string products;
        for (const std::string& symbol : symbols) {
            products += "<p><symbol>" + symbol + "</symbol></p>";
        }
        return "<products><product_list>" + products + "</product_list></products>";
    };
    const auto kept = [](const std::vector<std::string>& symbols) {
        std::string products;
        for (const std::string& symbol : symbols) {
            products += "\t\t<p>\n\t\t\t<symbol>" + symbol + "</symbol>\n\t\t</p>\n";
        }
        return "<?xml version=\"1.0\"?>\n<products>\n\t<product_list>\n" + products +
               "\t</product_list>\n</products>\n";
    };
    // The first load reads A B C A D; B and D are on the list.
    const std::vector<bool> unneeded{true, false, true, true, false};
    const struct {
        const char* name;
        std::vector<std::string> now;
        std::vector<std::string> left;
    } cases[] = {
        {"unchanged", {"A", "B", "C", "A", "D"}, {"B", "D"}},
        {"one inserted first", {"E", "A", "B", "C", "A", "D"}, {"E", "B", "D"}},
        {"places swapped", {"B", "A", "D", "C", "A"}, {"B", "D"}},
        {"a kept symbol where a removed one stood",
         {"B", "D", "D", "B", "A", "F"},
         {"B", "D", "D", "B", "F"}},
        {"products removed", {"C"}, {}},
        {"more products than before", {"A", "B", "C", "A", "D", "C", "B"}, {"B", "D", "B"}},
    };
    for (const auto& c : cases) {
        writeStock(stockOf({"A", "B", "C", "A", "D"}));
        IDList firstSymbols;
        readAllIDs(firstSymbols);
        writeStock(stockOf(c.now));
        removeUnneededProducts(firstSymbols, unneeded);
        const std::string expected =
            c.left.empty()
                ? "<?xml version=\"1.0\"?>\n<products>\n\t<product_list />\n</products>\n"
                : kept(c.left);
        EXPECT_EQ(readStock(), expected) << c.name;

        // With no symbol marked, every product the file now holds stays.
        writeStock(stockOf(c.now));
        removeUnneededProducts(firstSymbols, std::vector<bool>(firstSymbols.size(), false));
        EXPECT_EQ(readStock(), kept(c.now)) << c.name << ", nothing marked";
    }
    EXPECT_EQ(output.str(), "");
}

// Another program may change the file between the two loads: the removal follows
// the symbols selected from the first load, whatever the second finds and in
// whatever order, and keeps a product that the first load did not have.
TEST_F(StockFile, RemovalFollowsTheSymbolsWhenTheFileChangedBetweenTheLoads) {
    writeStock(
        "<products><product_list>"
        "<p><symbol>A1</symbol></p><p><symbol>B2</symbol></p>"
        "<p><symbol>C3</symbol></p><p><symbol>D4</symbol></p>"
        "</product_list></products>");
    IDList allIDs;
    readAllIDs(allIDs);
    EXPECT_EQ(allIDs, (IDList{"A1", "B2", "C3", "D4"}));

    writeStock(
        "<products><product_list>"
        "<p><symbol>D4</symbol></p><p><symbol>X9</symbol></p><p><symbol>B2</symbol></p>"
        "<p><symbol>A1</symbol></p><p><symbol>B2</symbol></p>"
        "</product_list></products>");
    removeUnneededProducts(allIDs, {false, true, false, true});
    EXPECT_EQ(readStock(),
              "<?xml version=\"1.0\"?>\n<products>\n\t<product_list>\n"
              "\t\t<p>\n\t\t\t<symbol>X9</symbol>\n\t\t</p>\n"
              "\t\t<p>\n\t\t\t<symbol>A1</symbol>\n\t\t</p>\n"
              "\t</product_list>\n</products>\n");
    EXPECT_EQ(output.str(), "");
}

// The load turns every carriage return as written into a line feed or a space, so the
// writer looks for one only where a reference may have given it; one that a reference
// gave, in text or an attribute value, in UTF-8 or UTF-16, comes back as a reference.
TEST_F(StockFile, CarriageReturnsFromReferencesComeBackAsReferences) {
    const std::string utf8 =
        "<products><product_list><p a='x&#13;y' b='&#xD;'><symbol>A1</symbol>"
        "<t>a&#13;b&#xd;c</t><u v='1\r\n2'>x\r\ny\rz</u></p></product_list></products>";
    std::string utf16 = "\xFF\xFE";
    for (const char c : utf8) {
        utf16 += std::string(1, c) + '\0';
    }
    for (const std::string& stock : {utf8, utf16}) {
        writeStock(stock);
        IDList allIDs;
        readAllIDs(allIDs);
        removeUnneededProducts(allIDs, {false});
        EXPECT_EQ(readStock(),
                  "<?xml version=\"1.0\"?>\n<products>\n\t<product_list>\n"
                  "\t\t<p a=\"x&#13;y\" b=\"&#13;\">\n\t\t\t<symbol>A1</symbol>\n"
                  "\t\t\t<t>a&#13;b&#13;c</t>\n\t\t\t<u v=\"1 2\">x\ny\nz</u>\n\t\t</p>\n"
                  "\t</product_list>\n</products>\n")
            << (stock == utf8 ? "UTF-8" : "UTF-16");
    }
    EXPECT_EQ(output.str(), "");
}

}  // namespace

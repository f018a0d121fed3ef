#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "scratchFolder.h"
#include "stockFile.h"

namespace fs = std::filesystem;

namespace {

// The stock file's path is relative: each test runs in a scratch folder of its own.
class StockFile : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        scratch = makeScratchFolder("stock-trim-stockfile-");
        fs::create_directories(fs::path(scratch / stockFilePath).parent_path());
        fs::current_path(scratch);
        console = std::cout.rdbuf(output.rdbuf());
    }
    void TearDown() override {
        std::cout.rdbuf(console);
        fs::current_path(previous);
        fs::remove_all(scratch);
    }

    static void writeStock(const std::string& content) {
        std::ofstream(stockFilePath, std::ios::binary) << content;
    }
    static std::string readStock() {
        std::ifstream in(stockFilePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path previous;
    fs::path scratch;
    std::ostringstream output;
    std::streambuf* console = nullptr;
};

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

    removeUnneededProducts({"\xA3W-1", "\xC5\x81W-2"});
    EXPECT_EQ(readStock(),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
              "<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>KUB</symbol>\n\t\t</p>\n"
              "\t</product_list>\n</products>\n");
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
    removeUnneededProducts({"B2", "D4"});
    EXPECT_EQ(readStock(),
              "<?xml version=\"1.0\"?>\n<products>\n\t<product_list>\n"
              "\t\t<p>\n\t\t\t<symbol>X9</symbol>\n\t\t</p>\n"
              "\t\t<p>\n\t\t\t<symbol>A1</symbol>\n\t\t</p>\n"
              "\t</product_list>\n</products>\n");
    EXPECT_EQ(output.str(), "");
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "stockFile.h"

namespace fs = std::filesystem;

namespace {

// The stock file's path is relative: each test runs in a scratch folder of its own.
class StockFile : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        scratch = fs::temp_directory_path() /
                  ("stock-trim-stockfile-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(scratch);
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

}  // namespace

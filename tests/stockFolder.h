// A unit test that runs the stock file's code on real files at the fixed path.

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "fixedNames.h"
#include "scratchFolder.h"

// The stock file's path is relative: each case runs in a scratch folder of its own,
// which holds the folder of the fixed paths, with standard output caught in `output`.
class StockFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        scratch = makeScratchFolder("stock-trim-stockfile-");
        std::filesystem::create_directories(
            std::filesystem::path(scratch / stockFilePath).parent_path());
        std::filesystem::current_path(scratch);
        console = std::cout.rdbuf(output.rdbuf());
    }
    void TearDown() override {
        std::cout.rdbuf(console);
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(scratch);
    }

    static void writeStock(const std::string& content) {
        std::ofstream(stockFilePath, std::ios::binary) << content;
    }
    static std::string readStock() {
        std::ifstream in(stockFilePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path previous;
    std::filesystem::path scratch;
    std::ostringstream output;
    std::streambuf* console = nullptr;
};

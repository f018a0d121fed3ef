/*
 * Writes chosen bytes to a file in a fresh scratch folder, expects readWholeFile to return them
 * unchanged, and expects false for a missing path and for a folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scratchFolder.h"
#include "wholeFile.h"

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeScratchFolder("stock-trim-whole-");
    }
    void TearDown() override {
        fs::remove_all(folder);
    }

    std::string file(const std::string& content) const {
        const fs::path path = folder / "file";
        // Binary mode keeps Windows from turning \n into \r\n; the temporary stream closes at the
        // end of this statement, before the caller reads the file.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path folder;
};

std::string asString(const GrowingArray<char>& contents) {
    return std::string(contents.data(), contents.size());
}

// Line ends, NUL, Ctrl+Z and high bytes come through unchanged, in files of any size.
TEST_F(WholeFile, IsReadByteForByte) {
    const std::string large(200000, 'x');
    // The s suffix keeps the bytes after an embedded NUL. The literal is split after \xFE because
    // the hex escape would otherwise take in the A as a further digit.
    for (const std::string& content : {""s, "A1\r\nB2\n\x1A\0\xFF"s,
                                       "\xFF\xFE"
                                       "A\0\r\0\n\0"s,
                                       large + "\r\n"}) {
        GrowingArray<char> contents;
        EXPECT_TRUE(readWholeFile(file(content), contents));
        EXPECT_EQ(asString(contents), content);
    }
}

TEST_F(WholeFile, IsNotReadWhenMissingOrAFolder) {
    for (const fs::path& path : {folder / "missing", folder}) {
        GrowingArray<char> contents;
        EXPECT_FALSE(readWholeFile(path.string(), contents)) << path;
    }
}

}  // namespace

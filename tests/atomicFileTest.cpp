/*
 * Replaces files in a scratch folder made anew for each fixture test, then checks the result, the
 * content on disk and what else lies in the folder. The tests seed a file with `write`, run
 * `replace` and look at it again with `read`; `entries` shows a leftover temporary file as one
 * entry too many. The last test touches no folder and checks only how temporary names are
 * recognised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "atomicFile.h"
#include "atomicFilePlatform.h"
#include "scratchFolder.h"

namespace fs = std::filesystem;

namespace {

class ReplaceFileAtomically : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeScratchFolder("stock-trim-atomic-");
    }
    void TearDown() override {
        fs::remove_all(folder);
    }

    static void write(const fs::path& path, const std::string& content) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test goes on to replace it.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const fs::path& path) {
        // A file that cannot be opened reads as an empty string, so a lost file fails the
        // comparisons with "old" and "new".
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool replace(const fs::path& path, const std::string& content) {
        // The callback returns nothing, so a failed write can show only in the state of the
        // stream.
        return replaceFileAtomically(path.string(), [&content](std::FILE* out) {
            std::fwrite(content.data(), 1, content.size(), out);
        });
    }
    std::size_t entries() const {
        // Counts only what lies directly in the folder; the content of subfolders is left out.
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

TEST_F(ReplaceFileAtomically, ReplacesContentAndLeavesNoTemporaryFile) {
    const fs::path file = folder / "stock.xml";
    // Longer than the new content, so that overwriting in place without truncating would leave a
    // tail that the comparison catches.
    write(file, "old content that is longer");
    ASSERT_TRUE(replace(file, "new"));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFileAtomically, KeepsPermissionBits) {
    const fs::path file = folder / "stock.xml";
    write(file, "old");
    // Mode 0640 differs from both 0600 and the 0644 usual under umask 022, so a new file left with
    // such default bits would fail.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(replace(file, "new"));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplaceFileAtomically, WritesThroughSymbolicLink) {
    fs::create_directories(folder / "real");
    const fs::path target = folder / "real" / "stock.xml";
    const fs::path link = folder / "stock.xml";
    write(target, "old");
    fs::create_symlink(target, link);
    ASSERT_TRUE(replace(link, "new"));
    // Renaming a new file over the link itself would leave a regular file here and the old content
    // in the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "new");
    // The two entries are the folder "real" and the link.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(ReplaceFileAtomically, FailsForMissingFileWithoutCreatingIt) {
    const fs::path file = folder / "stock.xml";
    EXPECT_FALSE(replace(file, "new"));
    EXPECT_EQ(entries(), 0u);
}

TEST_F(ReplaceFileAtomically, FailedWriteKeepsOldContent) {
    const fs::path file = folder / "stock.xml";
    write(file, "old");
    // Reading from a stream opened for writing sets its error flag.
    EXPECT_FALSE(replaceFileAtomically(file.string(), [](std::FILE* out) {
        std::fputs("partial", out);
        std::fgetc(out);
    }));
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST(IsTemporaryNameFor, OnlyTheTargetsNameTheMarkerAndTwelveLowerCaseDigits) {
    const fs::path target = fs::path("xml") / "stock.xml";
    // name: whether it is a temporary name of `target`
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {"stock.xml.tmp-0123456789ab", true},
        {"stock.xml.tmp-ffffffffffff", true},
        {"stock.xml.tmp-0123456789a", false},    // a digit short
        {"stock.xml.tmp-0123456789abc", false},  // a digit more
        {"stock.xml.tmp-0123456789AB", false},   // upper case
        {"stock.xml.tmp-0123456789ag", false},   // not hexadecimal
        {"stock.xml.tmp_0123456789ab", false},   // another marker
        {"other.xml.tmp-0123456789ab", false},   // another file's
        {"xstock.xml.tmp-0123456789ab", false},
        {"stock.xml", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The candidates lie in another folder than the target, so the table holds only if the
        // file name alone decides.
        EXPECT_EQ(isTemporaryNameFor(fs::path("elsewhere") / c.name, target), c.ours) << c.name;
    }
    // Ties the two functions together: a change to the generated form must be matched in the
    // check.
    EXPECT_TRUE(isTemporaryNameFor(temporaryNameBeside(target), target));
}

}  // namespace

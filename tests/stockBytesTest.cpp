#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "stockBytes.h"
#include "stockFolder.h"

using namespace std::string_literals;

namespace {

namespace fs = std::filesystem;

class StockBytes : public StockFolderTest {};

// The stock file is read whole, every byte as it stands; anything at its path that
// is no regular file, even through a link, reads as a missing file, without waiting
// on a pipe or taking a folder's size for its content's.
TEST_F(StockBytes, OnlyARegularFileIsReadWhole) {
    const fs::path stock = stockFilePath;
    const fs::path other = stock.parent_path() / "other";
    const std::string bytes = "<a>\0\xFF\r\n</a>"s;
    const struct {
        const char* name;
        std::function<void()> make;
        pugi::xml_parse_status status;
        std::string bytes;
    } cases[] = {
        {"a file", [&] { writeStock(bytes); }, pugi::status_ok, bytes},
        {"an empty file", [] { writeStock(""); }, pugi::status_ok, ""},
        {"nothing", [] {}, pugi::status_file_not_found, ""},
        {"a folder", [&] { fs::create_directory(stock); }, pugi::status_file_not_found, ""},
#ifndef _WIN32
        // MinGW's library makes no symbolic links, and Windows has no pipes by name.
        {"a link to a file",
         [&] {
             std::ofstream(other, std::ios::binary) << bytes;
             fs::create_symlink("other", stock);
         },
         pugi::status_ok, bytes},
        {"a link to a folder",
         [&] {
             fs::create_directory(other);
             fs::create_directory_symlink("other", stock);
         },
         pugi::status_file_not_found, ""},
        {"a link to nothing", [&] { fs::create_symlink("other", stock); },
         pugi::status_file_not_found, ""},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(stockFilePath, 0644), 0); }, pugi::status_file_not_found,
         ""},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stock);
        fs::remove_all(other);
        c.make();
        LibraryBuffer read(nullptr, pugi::get_memory_deallocation_function());
        std::size_t size = 0;
        EXPECT_EQ(readStockFile(read, size), c.status);
        if (c.status == pugi::status_ok) {
            // An empty file still gets memory of its own, for the document to take.
            ASSERT_NE(read.get(), nullptr);
            EXPECT_EQ(std::string(read.get(), size), c.bytes);
        }
    }
    EXPECT_EQ(output.str(), "");
    // On Windows the fixed path is the real folder, which the next test uses too.
    fs::remove_all(stock);
    fs::remove_all(other);
}

}  // namespace

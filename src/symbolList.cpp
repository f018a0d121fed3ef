#include "symbolList.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

const char symbolListPath[] = "C:/Users/Administrator/Desktop/xml/symbole.txt";

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr char endOfText = '\x1A';

void appendIfNotEmpty(std::string_view line, IDList& neededIDs) {
    if (!line.empty()) {
        neededIDs.emplace_back(line);
    }
}

// Reads the whole file in binary mode, so that line ends are the same on every
// platform. False when it is not a regular file (opening a pipe would wait for a
// writer), cannot be opened, or a read fails before the end.
bool readWholeFile(const std::string& fileName, std::string& contents) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        return false;
    }
    std::FILE* in = std::fopen(fileName.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    char chunk[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        contents.append(chunk, got);
    }
    const bool readToEnd = std::ferror(in) == 0;
    std::fclose(in);
    return readToEnd;
}

}  // namespace

void appendSymbols(std::string_view text, IDList& neededIDs) {
    if (text.substr(0, utf8ByteOrderMark.size()) == utf8ByteOrderMark) {
        text.remove_prefix(utf8ByteOrderMark.size());
    }
    text = text.substr(0, text.find(endOfText));

    std::size_t lineFeed = 0;
    while ((lineFeed = text.find('\n')) != std::string_view::npos) {
        std::string_view line = text.substr(0, lineFeed);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        appendIfNotEmpty(line, neededIDs);
        text.remove_prefix(lineFeed + 1);
    }
    // The last line needs no line end; a carriage return there is not one.
    appendIfNotEmpty(text, neededIDs);
}

bool readNeededIDs(IDList& neededIDs) {
    const std::string fileName = symbolListPath;
    std::string contents;
    if (!readWholeFile(fileName, contents)) {
        std::cerr << "Cannot open the File : " << fileName << std::endl;
        return false;
    }
    appendSymbols(contents, neededIDs);
    return true;
}

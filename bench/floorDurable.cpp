// The least work a safe run of stock-trim can do: load the stock file twice, each
// time into a document of its own that is released before the next load, save it
// once into a new file beside it, flush that file to the disk, rename it over the
// stock file and make the rename durable, with the library calls and options the
// tool uses. It selects and removes nothing, so its time is the floor for a run
// that cannot lose the stock file. It reads and writes the same relative paths as
// the tool and uses the tool's own flush, rename and folder sync.

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>

#include "atomicFilePlatform.h"

namespace {

const char stockFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml";
const char newFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml.new";

bool saveDurably(const pugi::xml_document& doc) {
    std::FILE* out = std::fopen(newFilePath, "wb");
    if (out == nullptr) {
        return false;
    }
    pugi::xml_writer_file writer(out);
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_auto);
    const bool written = std::ferror(out) == 0 && flushToDisk(out);
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || !renameOver(newFilePath, stockFilePath)) {
        return false;
    }
    syncFolder(std::filesystem::path(stockFilePath).parent_path());
    return true;
}

}  // namespace

int main() {
    {
        pugi::xml_document doc;
        doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto);
    }
    pugi::xml_document doc;
    if (!doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto)) {
        return 1;
    }
    return saveDurably(doc) ? 0 : 1;
}

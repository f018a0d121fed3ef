// The bare floor's save: the library writes the file in place and nothing is
// flushed to disk.

#include <cstdio>

#include "floor.h"
#include "stockFile.h"

bool saveFloorDocument(const pugi::xml_document& doc, pugi::xml_node leftOut) {
    if (!leftOut) {
        return doc.save_file(stockFilePath, "\t", pugi::format_default, pugi::encoding_auto);
    }
    // The library's own file save, but for the node left out.
    std::FILE* out = std::fopen(stockFilePath, "wb");
    if (out == nullptr) {
        return false;
    }
    pugi::xml_writer_file writer(out);
    writeFloorDocument(writer, doc, leftOut);
    const bool written = std::ferror(out) == 0;
    return std::fclose(out) == 0 && written;
}

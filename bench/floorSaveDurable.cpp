// The durable floor's save, the least that a run which cannot lose the stock file
// must do: write a new file beside it, flush that to the disk, rename it over the
// stock file and make the rename durable. It uses the tool's own flush, rename and
// folder sync, and none of its other checks.

#include <cstdio>
#include <filesystem>

#include "atomicFilePlatform.h"
#include "floor.h"
#include "stockFile.h"

namespace {

const char newFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml.new";

}  // namespace

bool saveStockFile(const pugi::xml_document& doc) {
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

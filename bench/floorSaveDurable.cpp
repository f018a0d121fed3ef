// The durable floor's save, the least that a run which cannot lose the stock file
// must do: write a new file beside it, flush that to the disk, rename it over the
// stock file and make the rename durable. It uses the tool's own flush, and none of
// its other checks; the rename and the folder sync are the POSIX calls that the
// tool's replace makes.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "atomicFilePlatform.h"
#include "floor.h"
#include "stockFile.h"

namespace {

const std::string newFilePath = std::string(stockFilePath) + ".new";

void syncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

bool saveFloorDocument(const pugi::xml_document& doc, pugi::xml_node leftOut) {
    std::FILE* out = std::fopen(newFilePath.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    pugi::xml_writer_file writer(out);
    writeFloorDocument(writer, doc, leftOut);
    const bool written = std::ferror(out) == 0 && flushToDisk(out);
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || std::rename(newFilePath.c_str(), stockFilePath) != 0) {
        return false;
    }
    syncFolder(std::filesystem::path(stockFilePath).parent_path());
    return true;
}

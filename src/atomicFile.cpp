#include "atomicFile.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>

#include "atomicFilePlatform.h"

namespace fs = std::filesystem;

namespace {

// A name in the same folder as `target`, so that the final rename stays on one file
// system; the random part makes a clash with a file left by a killed run unlikely,
// and the exclusive creation below refuses any clash that happens anyway.
fs::path temporaryNameBeside(const fs::path& target) {
    static std::random_device seed;
    static std::mt19937_64 random(seed());
    const char* const digits = "0123456789abcdef";
    std::string suffix = ".tmp-";
    std::uint64_t bits = random();
    for (int i = 0; i < 12; ++i, bits >>= 4) {
        suffix += digits[bits & 0xF];
    }
    fs::path name = target;
    name += suffix;
    return name;
}

// Creates the temporary file, retrying with another name if one is taken.
int createTemporary(const fs::path& target, fs::path& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryNameBeside(target);
        const int fd = createExclusive(name, target);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes the content and closes the stream; false if any byte may not have reached
// the disk.
bool writeAndClose(std::FILE* stream, const std::function<void(std::FILE*)>& writeContent) {
    writeContent(stream);
    const bool written = std::ferror(stream) == 0 && flushToDisk(stream);
    const bool closed = std::fclose(stream) == 0;
    return written && closed;
}

}  // namespace

bool replaceFileAtomically(const std::string& path,
                           const std::function<void(std::FILE*)>& writeContent) {
    fs::path target;
    if (!resolveTarget(path, target) || !userMayWrite(target)) {
        return false;
    }

    fs::path temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) {
        return false;
    }
    std::FILE* stream = openStream(fd);
    if (stream == nullptr) {
        closeDescriptor(fd);
        removeFile(temporary);
        return false;
    }
    if (!writeAndClose(stream, writeContent)) {
        removeFile(temporary);
        return false;
    }
    copyAttributes(target, temporary);
    if (!renameOver(temporary, target)) {
        removeFile(temporary);
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

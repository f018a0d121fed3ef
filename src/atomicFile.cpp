#include "atomicFile.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32

bool userMayWrite(const fs::path& target) {
    return _waccess(target.c_str(), 2) == 0;
}

// Opens a file that did not exist before, for writing in binary mode; -1 on failure.
int createExclusive(const fs::path& name, const fs::path& /*target*/) {
    int fd = -1;
    _wsopen_s(&fd, name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}

std::FILE* openStream(int fd) {
    return _fdopen(fd, "wb");
}

bool flushToDisk(std::FILE* stream) {
    return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
}

// The C runtime's rename refuses to replace an existing file; MoveFileExW does not.
bool renameOver(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void closeDescriptor(int fd) {
    _close(fd);
}

void removeFile(const fs::path& name) {
    _wunlink(name.c_str());
}

void syncFolder(const fs::path& /*folder*/) {}

#else

bool userMayWrite(const fs::path& target) {
    return access(target.c_str(), W_OK) == 0;
}

// Opens a file that did not exist before, never through a link, and gives it the
// owner and permission bits of `target`; -1 on failure.
int createExclusive(const fs::path& name, const fs::path& target) {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) {
        return -1;
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    // Only root may give the file away; for anyone else the owner is already right
    // or cannot be kept, and the permission bits matter more.
    if (fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Keeping the owner is best effort.
    }
    if (fchmod(fd, info.st_mode & 07777) != 0) {
        close(fd);
        unlink(name.c_str());
        return -1;
    }
    return fd;
}

std::FILE* openStream(int fd) {
    return fdopen(fd, "wb");
}

bool flushToDisk(std::FILE* stream) {
    return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

bool renameOver(const fs::path& from, const fs::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void closeDescriptor(int fd) {
    close(fd);
}

void removeFile(const fs::path& name) {
    unlink(name.c_str());
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void syncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

#endif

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
    std::error_code error;
    const fs::path target = fs::canonical(fs::u8path(path), error);
    if (error || !userMayWrite(target)) {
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
    if (!writeAndClose(stream, writeContent) || !renameOver(temporary, target)) {
        removeFile(temporary);
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

// The POSIX steps of the safe replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "atomicFilePlatform.h"

namespace fs = std::filesystem;

bool resolveTarget(const std::string& path, fs::path& target) {
    std::error_code error;
    target = fs::canonical(fs::u8path(path), error);
    return !error;
}

bool userMayWrite(const fs::path& target) {
    return access(target.c_str(), W_OK) == 0;
}

// Opens a file that did not exist before, never through a link, and gives it the
// owner, group and permission bits of `target` as far as it may; -1 on failure.
int createExclusive(const fs::path& name, const fs::path& target) {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) {
        return -1;
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    // Only root may give the file away. Anyone else who rewrites a file of another
    // user keeps at least its group, if they are a member of it, so that the group
    // does not lose the file; keeping either is best effort.
    if (fchown(fd, info.st_uid, info.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // The new file keeps the user's own group.
    }
    if (fchmod(fd, info.st_mode & 07777) != 0) {
        close(fd);
        unlink(name.c_str());
        return -1;
    }
    return fd;
}

// createExclusive already gave the file the owner and permission bits, which is all
// a POSIX file keeps apart from its content.
void copyAttributes(const fs::path& /*target*/, const fs::path& /*temporary*/) {}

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

// The POSIX steps of the safe replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "atomicFile.h"
#include "atomicFilePlatform.h"

namespace fs = std::filesystem;

namespace {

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

}  // namespace

bool flushToDisk(std::FILE* stream) {
    return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

bool renameOver(const fs::path& from, const fs::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void syncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// createExclusive gives the new file the owner and permission bits, which is all a
// POSIX file keeps apart from its content.
bool replaceFileAtomically(const std::string& path,
                           const std::function<void(std::FILE*)>& writeContent) {
    fs::path target;
    if (!resolveTarget(path, target) || !userMayWrite(target)) {
        return false;
    }
    fs::path temporary;
    const int fd = createWithFreshName(target, temporary, [&target](const fs::path& name) {
        return createExclusive(name, target);
    });
    if (fd < 0) {
        return false;
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    if (!writeAndClose(stream, writeContent) || !renameOver(temporary, target)) {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

// The POSIX steps of the safe replace, as Linux offers them: the new content goes to
// an unnamed file in the stock file's folder (O_TMPFILE), so that a run killed while
// writing leaves nothing behind, and it gets a name only just before the rename.
// Where the file system refuses unnamed files, a named one is created instead.
// The writer holds an exclusive lock on its temporary file until the rename, so that
// the temporary files a power cut left behind can be told from one that another run
// is writing: those are removed before a rewrite.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "atomicFile.h"
#include "atomicFilePlatform.h"

namespace fs = std::filesystem;

namespace {

// The extended attribute in which Linux keeps a file's access ACL, in the form
// that the kernel reads back from any file of the same file system.
const char accessAclName[] = "system.posix_acl_access";

// What the new file must keep of the old one besides its content.
struct FileRules {
    struct stat info {};
    bool hasAcl = false;
    std::string acl;
};

enum class Attempt { replaced, failed, unnamedUnavailable };

bool resolveTarget(const std::string& path, fs::path& target) {
    std::error_code error;
    target = fs::canonical(fs::u8path(path), error);
    return !error;
}

bool userMayWrite(const fs::path& target) {
    return access(target.c_str(), W_OK) == 0;
}

// A file system without a place for modes, owners or ACLs (FAT through FUSE, for
// one) answers so; the new file then goes without them, as cp and mv do there.
// ENOTSUP is EOPNOTSUPP on Linux.
bool cannotStore(int error) {
    return error == ENOSYS || error == EOPNOTSUPP;
}

// False for a folder in which files may be created but neither renamed nor removed
// (chattr +a): the replace would fail at the rename and could not take its
// temporary file away. A folder that cannot be asked is taken as it comes.
bool folderAllowsReplace(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    int flags = 0;
    const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    close(fd);
    return !known || (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

// Takes the lock that marks the temporary file `fd` as being written. False only
// when another process holds it; where the file system has no locks, no run can take
// one and none removes the file, so the writer goes on without it.
bool lockAsWriter(int fd) {
    return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Calls `use` with the entry `name` of the folder `folderFd`, its status and a
// descriptor that holds its lock, if it is a regular file that no run is writing: one
// whose writer's lock can be taken. A writer takes the lock before it writes and
// checks afterwards that its name still leads to its file, so a file removed while
// held here is one its writer gives up.
void withUnheld(int folderFd, const char* name,
                const std::function<void(int, const char*, const struct stat&)>& use) {
    struct stat entry {};
    if (fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode)) {
        return;
    }
    const int fd =
        openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    struct stat again {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && sameFile(opened, entry) &&
        fstatat(folderFd, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(again, opened)) {
        use(folderFd, name, opened);
    }
    close(fd);
}

// Calls `use` for each temporary file of an earlier run beside `target` that no run
// holds, as withUnheld does.
void forEachLeftover(const fs::path& target,
                     const std::function<void(int, const char*, const struct stat&)>& use) {
    DIR* folder = opendir(target.parent_path().c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        if (isTemporaryNameFor(entry->d_name, target)) {
            withUnheld(dirfd(folder), entry->d_name, use);
        }
    }
    closedir(folder);
}

// Removes the temporary files of earlier runs beside `target` that no run holds: a
// power cut may leave one with all or part of a new content. Best effort: a file that
// cannot be removed stays, and the rewrite goes on.
void removeLeftovers(const fs::path& target) {
    forEachLeftover(target, [](int folderFd, const char* name, const struct stat&) {
        unlinkat(folderFd, name, 0);
    });
}

bool readAcl(const fs::path& target, FileRules& rules) {
    // The ACL may grow between the two calls; then its size is asked again.
    for (;;) {
        const ssize_t size = getxattr(target.c_str(), accessAclName, nullptr, 0);
        if (size < 0) {
            return errno == ENODATA || cannotStore(errno);
        }
        rules.acl.resize(static_cast<std::size_t>(size));
        const ssize_t got =
            getxattr(target.c_str(), accessAclName, rules.acl.data(), rules.acl.size());
        if (got >= 0) {
            rules.acl.resize(static_cast<std::size_t>(got));
            rules.hasAcl = true;
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

bool readRules(const fs::path& target, FileRules& rules) {
    return stat(target.c_str(), &rules.info) == 0 && readAcl(target, rules);
}

// Only root may give a file away. Anyone else who rewrites the file of another user
// keeps at least its group, if they are a member of it, so that the group does not
// lose the file. False when neither could be kept.
bool keepOwnerOrGroup(int fd, const struct stat& info) {
    return fchown(fd, info.st_uid, info.st_gid) == 0 ||
           fchown(fd, static_cast<uid_t>(-1), info.st_gid) == 0;
}

// The old file's access ACL, or none where it had none: a default ACL of the folder
// may have given the new file one of its own.
bool keepAcl(int fd, const FileRules& rules) {
    if (rules.hasAcl) {
        // The file system stores ACLs, as the old file shows: a refusal is a failure,
        // since the mode alone would open the file wider.
        return fsetxattr(fd, accessAclName, rules.acl.data(), rules.acl.size(), 0) == 0;
    }
    return fremovexattr(fd, accessAclName) == 0 || errno == ENODATA || cannotStore(errno);
}

// Gives the new file, created private to the user, the old one's rules. The ACL
// comes before the mode: the mode alone would open the file to the owning group as
// far as the ACL's mask allows the named users, which is wider than the old rules.
bool giveRules(int fd, const FileRules& rules) {
    // Keeping the owner is best effort: where it may not be kept, the new file is
    // the user's own, with the old mode and ACL.
    keepOwnerOrGroup(fd, rules.info);
    return keepAcl(fd, rules) &&
           (fchmod(fd, rules.info.st_mode & 07777) == 0 || cannotStore(errno));
}

// Gives the unnamed file `fd` the name `name`: through /proc, or where /proc is
// missing through the descriptor itself, which needs CAP_DAC_READ_SEARCH.
int linkUnnamed(int fd, const fs::path& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return -1;
    }
    return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
}

// Renames `from` over the existing file `to` in one step.
bool renameOver(const fs::path& from, const fs::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Makes the rename itself durable. A failure here is not reported: the rename is
// done and the file holds the new content, whole; at worst a power loss brings back
// the old file, also whole.
void syncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Closes the written file and renames `temporary` over `target` in `folder`; on
// failure removes `temporary`, so that the old file stays with nothing beside it.
// Nothing here allocates: memory that runs out after the rename would report a
// replace that was done as failed.
bool closeAndRename(std::FILE* stream, const fs::path& temporary, const fs::path& target,
                    const fs::path& folder) {
    if (std::fclose(stream) != 0 || !renameOver(temporary, target)) {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

Attempt replaceThroughUnnamedFile(const fs::path& target, const FileRules& rules,
                                  const std::function<void(std::FILE*)>& writeContent) {
    const fs::path folder = target.parent_path();
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A kernel older than O_TMPFILE takes the flag for O_DIRECTORY: EISDIR.
        return cannotStore(errno) || errno == EISDIR ? Attempt::unnamedUnavailable
                                                     : Attempt::failed;
    }
    // Nobody else can see the file before it has a name, so the lock is free.
    std::FILE* stream = lockAsWriter(fd) && giveRules(fd, rules) ? fdopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
        close(fd);
        return Attempt::failed;
    }
    if (!writeAndFlush(stream, writeContent)) {
        std::fclose(stream);
        return Attempt::failed;
    }
    fs::path temporary;
    if (createWithFreshName(target, temporary,
                            [fd](const fs::path& name) { return linkUnnamed(fd, name); }) != 0) {
        // No way to name the file (neither /proc nor the privilege): written again
        // into a named one.
        const bool unavailable = errno == ENOENT;
        std::fclose(stream);
        return unavailable ? Attempt::unnamedUnavailable : Attempt::failed;
    }
    return closeAndRename(stream, temporary, target, folder) ? Attempt::replaced : Attempt::failed;
}

// Whether the name `name` still leads to the open file `fd`.
bool stillNamed(int fd, const fs::path& name) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && lstat(name.c_str(), &named) == 0 && sameFile(opened, named);
}

// Opens a file that did not exist before, private to the user and never through a
// link, locks it as a writer and gives it the old file's rules; -1 on failure. A file
// that another run's removal of leftovers took between its creation and its lock is
// given up, with EEXIST, so that a fresh name is tried.
int createNamed(const fs::path& name, const FileRules& rules) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    if (!lockAsWriter(fd) || !stillNamed(fd, name)) {
        close(fd);
        errno = EEXIST;
        return -1;
    }
    if (!giveRules(fd, rules)) {
        close(fd);
        unlink(name.c_str());
        return -1;
    }
    return fd;
}

bool replaceThroughNamedFile(const fs::path& target, const FileRules& rules,
                             const std::function<void(std::FILE*)>& writeContent) {
    const fs::path folder = target.parent_path();
    fs::path temporary;
    const int fd = createWithFreshName(
        target, temporary, [&rules](const fs::path& name) { return createNamed(name, rules); });
    if (fd < 0) {
        return false;
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    if (!writeAndFlush(stream, writeContent)) {
        std::fclose(stream);
        unlink(temporary.c_str());
        return false;
    }
    return closeAndRename(stream, temporary, target, folder);
}

}  // namespace

bool flushToDisk(std::FILE* stream) {
    return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

std::uintmax_t leftoverRoom(const std::string& path) {
    fs::path target;
    std::uintmax_t room = 0;
    if (resolveTarget(path, target)) {
        forEachLeftover(target, [&room](int, const char*, const struct stat& info) {
            room += static_cast<std::uintmax_t>(info.st_blocks) * 512;
        });
    }
    return room;
}

bool replaceFileAtomically(const std::string& path,
                           const std::function<void(std::FILE*)>& writeContent) {
    fs::path target;
    FileRules rules;
    if (!resolveTarget(path, target) || !userMayWrite(target) ||
        !folderAllowsReplace(target.parent_path()) || !readRules(target, rules)) {
        return false;
    }
    removeLeftovers(target);
    const Attempt attempt = replaceThroughUnnamedFile(target, rules, writeContent);
    if (attempt != Attempt::unnamedUnavailable) {
        return attempt == Attempt::replaced;
    }
    return replaceThroughNamedFile(target, rules, writeContent);
}

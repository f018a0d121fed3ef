// The room for a new file: statvfs, the leftovers the replace removes, the size limit.

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>

#include "atomicFile.h"
#include "fileRoom.h"

std::uintmax_t roomForFile(const char* path) {
    std::uintmax_t room = UINTMAX_MAX;
    // The blocks free to the superuser too: a run may be one, and this is a bound
    // above which no write can succeed, not a promise that one will. statvfs follows
    // a symbolic link to the file system of its target, which the rewrite replaces.
    struct statvfs fileSystem {};
    if (statvfs(path, &fileSystem) == 0) {
        const std::uintmax_t blocks = fileSystem.f_bfree;
        const std::uintmax_t blockSize = fileSystem.f_frsize;
        room =
            blockSize != 0 && blocks > UINTMAX_MAX / blockSize ? UINTMAX_MAX : blocks * blockSize;
        // The replace removes what a power cut left beside the file before it writes;
        // counted as taken, a large leftover on a full disk would never go.
        const std::uintmax_t leftovers = leftoverRoom(path);
        room = room > UINTMAX_MAX - leftovers ? UINTMAX_MAX : room + leftovers;
    }
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        room = std::min<std::uintmax_t>(room, limit.rlim_cur);
    }
    return room;
}

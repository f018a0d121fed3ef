// The Windows steps of the safe replace, through the C runtime and the Win32 API.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include "atomicFilePlatform.h"

namespace fs = std::filesystem;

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

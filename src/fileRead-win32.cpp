// Opening a file to read it, waiting for a program that holds it without sharing.

#include <fcntl.h>

#include <cstdint>
#include <filesystem>

#include "fileRead.h"
#include "heldFile.h"
#include "win32Calls.h"

// Opens the file through the Windows call, whose error code tells a held file from other failures,
// then wraps the handle in a descriptor and that in a stream. Each wrapper takes over what it
// wraps, so a failure closes only the outermost one made so far.
std::FILE* openForReading(const char* path) {
    const std::filesystem::path name = std::filesystem::u8path(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    const bool opened = retryWhileHeld(
        [&] {
            // Sharing everything lets other programs read, write, rename or delete the file
            // meanwhile.
            file = WIN32_CALL(CreateFileW)(name.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            return file != INVALID_HANDLE_VALUE;
        },
        isSharingViolation);
    if (!opened) {
        return nullptr;
    }
    const int fd =
        WIN32_CALL(_open_osfhandle)(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = WIN32_CALL(_fdopen)(fd, "rb");
    if (stream == nullptr) {
        // This closes the handle too, which the descriptor now owns.
        _close(fd);
    }
    return stream;
}

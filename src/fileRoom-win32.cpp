// The room for a new file: the free space that Windows reports, and the leftovers
// that the replace deletes.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "atomicFile.h"
#include "fileRoom.h"
#include "finalPath.h"
#include "win32Calls.h"

std::uintmax_t roomForFile(const char* path) {
    // The volume of the file that the replace writes beside: a link's target may be
    // on another one. Windows asks for a folder, and answers for the volume mounted
    // there (fs::space of libstdc++ asks about the drive's root instead); there is no
    // file-size limit of the process.
    std::filesystem::path target;
    if (!resolveFinalPath(
            path, [](const std::wstring& plain) { return plain; }, target)) {
        target = std::filesystem::u8path(path);
    }
    std::wstring folder = target.parent_path().native();
    if (!folder.empty() && folder.back() != L'\\') {
        folder += L'\\';
    }
    ULARGE_INTEGER available = {};
    if (!WIN32_CALL(GetDiskFreeSpaceExW)(folder.c_str(), &available, nullptr, nullptr)) {
        return UINTMAX_MAX;
    }
    // The replace deletes what a power cut left beside the file before it writes;
    // counted as taken, a large leftover on a full disk would never go.
    const std::uintmax_t room = available.QuadPart;
    const std::uintmax_t leftovers = leftoverRoom(path);
    return room > UINTMAX_MAX - leftovers ? UINTMAX_MAX : room + leftovers;
}

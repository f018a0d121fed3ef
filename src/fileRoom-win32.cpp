// The room for a new file from the free space that Windows reports.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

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
    return available.QuadPart;
}

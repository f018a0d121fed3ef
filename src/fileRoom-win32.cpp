// The room for a new file from the free space that Windows reports.

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "fileRoom.h"

std::uintmax_t roomForFile(const char* path) {
    // Windows asks for a folder; there is no file-size limit of the process.
    std::error_code error;
    const std::filesystem::space_info space =
        std::filesystem::space(std::filesystem::path(path).parent_path(), error);
    return error ? UINTMAX_MAX : space.free;
}

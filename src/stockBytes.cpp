// Reading the whole stock file.

#include "stockBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "documentMemory.h"
#include "fileRead.h"
#include "fixedNames.h"

LibraryBuffer allocateBuffer(std::size_t size) {
    // Never zero bytes: an allocator may return no memory for that.
    return LibraryBuffer(
        static_cast<char*>(pugi::get_memory_allocation_function()(std::max<std::size_t>(size, 1))),
        pugi::get_memory_deallocation_function());
}

pugi::xml_parse_status readStockFile(LibraryBuffer& bytes, std::size_t& size) {
    // The library would wait forever on a pipe, and take the size of a folder for the
    // size of its content.
    std::error_code error;
    if (!std::filesystem::is_regular_file(stockFilePath, error)) {
        return pugi::status_file_not_found;
    }
    const std::uintmax_t fileSize = std::filesystem::file_size(stockFilePath, error);
    if (error) {
        return pugi::status_io_error;
    }
    if (fileSize > SIZE_MAX - 1) {
        return pugi::status_out_of_memory;
    }
    size = static_cast<std::size_t>(fileSize);
    std::FILE* in = openForReading(stockFilePath);
    if (in == nullptr) {
        return pugi::status_file_not_found;
    }
    bytes = allocateBuffer(size);
    if (bytes) {
        adviseHugePages(bytes.get(), size);
    }
    const std::size_t got = bytes ? std::fread(bytes.get(), 1, size, in) : 0;
    std::fclose(in);
    if (!bytes) {
        return pugi::status_out_of_memory;
    }
    return got == size ? pugi::status_ok : pugi::status_io_error;
}

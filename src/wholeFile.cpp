// Reading a file whole, its size asked first.

#include "wholeFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fileRead.h"

// Only a regular file is opened: opening a pipe would wait for a writer. Its size is
// asked first, so that its bytes are read once, straight into their place; the read
// goes on to the end of the file whatever that size was.
bool readWholeFile(const std::string& fileName, GrowingArray<char>& contents) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(openForReading(fileName.c_str()),
                                                             std::fclose);
    if (in == nullptr) {
        return false;
    }
    constexpr std::size_t chunk = 64 * 1024;
    // One byte more than the size, so that the first read already meets the end.
    std::size_t wanted = !error && size < SIZE_MAX / 2 ? static_cast<std::size_t>(size) + 1 : chunk;
    for (;;) {
        char* const room = contents.extend(wanted);
        const std::size_t got = std::fread(room, 1, wanted, in.get());
        contents.dropLast(wanted - got);
        if (got < wanted) {
            break;
        }
        wanted = chunk;
    }
    return std::ferror(in.get()) == 0;
}
